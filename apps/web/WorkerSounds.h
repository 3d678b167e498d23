#pragma once
// The game's sounds made off the page's main thread: jobs of the sound bank go to Web Workers,
// each with its own instance of the game's program, which look in the browser's sound cache
// first (Cache Storage, by build, stage and sound, checksummed; a damaged entry is made again)
// and otherwise synthesize. What comes back is moved, not copied, to this thread.
namespace content {
class SoundBank;
}

namespace webpage {

// Starts the workers (a worker-less browser makes the sounds on the main thread).
void StartWorkerSounds(content::SoundBank& bank);
// Once a frame: hands the bank's next jobs to the workers that are free.
void PumpWorkerSounds();

}  // namespace webpage
