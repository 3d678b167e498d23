/*
 * Plays a performer's two loops in turn on the conductor's boundaries. Each onStartPlayLoop
 * reaches PlayLoops, which starts the loop that is due, flips isFirsLoopPlayed and queues the
 * other loop for the next boundary; queuedFor_ remembers which boundary that was. Muting works
 * through volumes alone, so the loops keep their place in time. SetUp has to come before Start,
 * since without a conductor Start has no clock to queue on. StopPerforming ends it all: it drops
 * the queued loop, fades, slides the object away and has it destroyed.
 */
#include "game/stage/Beatboxer.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/foundation/Utils.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/SwipeDetection.h"

void Beatboxer::Awake() {
  rectTransform = GetComponent<engine::RectTransform>();
  if (!animator) animator = GetComponent<engine::Animator>();
  // A performer cannot work without a state machine, so one is always there.
  if (!animator) animator = &gameObject().AddComponent<engine::Animator>();
  // Start shrinks this back to 1 in 0.1 seconds, which gives a short pop on arrival.
  transform().setLocalScale({1.2f, 1.2f, 1.2f});
  if (!audioSource_1 || !audioSource_2) engine::LogError("Missed AudioSource...");
  if (engine::GameObject* g = normalImageGO.get()) g->SetActive(true);
  if (engine::GameObject* g = mutedImageGO.get()) g->SetActive(false);
  // This only ever switches the flag on; a template that set it keeps it without the images. It
  // decides what a click does in OnPointerClick.
  if (normalImageGO && mutedImageGO) canPopupControl = true;
}

void Beatboxer::Start() {
  engine::Tween::ScaleTo(transform(), 1.f, 0.1f);
  // The clips must be in place before QueueNextLoop below hands a source to the output.
  if (engine::AudioSource* s = audioSource_1.get()) s->clip = loop_1;
  if (engine::AudioSource* s = audioSource_2.get()) s->clip = loop_2;
  StartPerforming();
  // Joining a running clock: the first loop waits for the next boundary, queued already.
  QueueNextLoop();
  onReadyToPerform.Invoke();
}

::IdleGuy* Beatboxer::IdleGuy() const { return selectedIdleGuy.get(); }
LoopIcon* Beatboxer::SelectedLoopIcon() const { return selectedLoopIcon.get(); }

void Beatboxer::SetUp(Conductor* c, ::IdleGuy* idleGuy, LoopIcon* loopIcon) {
  conductor = c;
  selectedIdleGuy = idleGuy;
  selectedLoopIcon = loopIcon;
  // StopPerforming removes this listener from the conductor held at that time. A second SetUp with
  // another conductor would leave the first subscription behind, so call it once.
  if (c) c->onStartPlayLoop.AddListener(this, &Beatboxer::HandleRequestPlayLoopEvent);
}

void Beatboxer::StartPerforming() {
  active = true;
  if (engine::AudioSource* s = audioSource_1.get()) s->volume = 1;
  if (engine::AudioSource* s = audioSource_2.get()) s->volume = 1;
}

void Beatboxer::HandleRequestPlayLoopEvent() {
  // A boundary can arrive after SetUp but before Start has made the performer active; it is
  // skipped, and Start queues the following one.
  if (!active) return;
  PlayLoops();
}

void Beatboxer::PlayLoops() {
  // A performer missing a source stays silent instead of half-playing its sound.
  if (!HasBothSources()) return;
  engine::Animator* a = animator.get();
  if (!isFirsLoopPlayed) {
    engine::AudioSource& s1 = *audioSource_1;
    // The fade begun when the second loop took over left this source at 0, so its volume is raised
    // again unless the performer is muted.
    if (!isMuted) s1.volume = 1;
    PlayOnTheBeat(s1);
    isFirsLoopPlayed = true;
    if (a) a->SetTrigger("loop1");
  } else {
    StartCoroutine(VolumeFadeOut(audioSource_1));
    engine::AudioSource& s2 = *audioSource_2;
    if (!isMuted) s2.volume = 1;
    PlayOnTheBeat(s2);
    isFirsLoopPlayed = false;
    if (a) a->SetTrigger("loop2");
  }
  // Must follow the change of isFirsLoopPlayed, which QueueNextLoop reads to choose the source.
  QueueNextLoop();
}

// Example: a loop is queued for boundary 5, but a long frame takes LoopIndex() from 4 to 6. The
// numbers differ, so the queued start is cancelled and the source is scheduled at the start time
// of loop 6 instead.
void Beatboxer::PlayOnTheBeat(engine::AudioSource& source) {
  // On the boundary's own sample, not the frame's: the loops join with no gap.
  const Conductor* c = conductor.get();
  // A loop queued for another boundary (a frame that ran over whole loops) is not this one.
  if (queuedFor_ >= 0 && (!c || !c->isPlaying || queuedFor_ != c->LoopIndex())) CancelQueuedLoop();
  queuedFor_ = -1;
  if (c && c->isPlaying)
    source.PlayScheduled(c->LoopStartTime());  // takes over the queued start of this boundary
  else
    source.Play();
}

void Beatboxer::QueueNextLoop() {
  // The next boundary's loop goes to the output a loop ahead, so it starts on its sample
  // even when this thread is stalled then; that boundary still plays it (a no-op then).
  const Conductor* c = conductor.get();
  if (!active || !HasBothSources() || !c || !c->isPlaying || !(c->LoopLength() > 0)) return;
  engine::AudioSource& next = isFirsLoopPlayed ? *audioSource_2 : *audioSource_1;
  // A muted performer is queued too, at volume 0, so that it is still in step when unmuted.
  next.QueueScheduled(c->NextLoopStartTime(), isMuted ? 0.f : 1.f);
  // With LoopIndex() at 3 this records 4; if the source took no queued start, -1 keeps
  // PlayOnTheBeat from looking for one.
  queuedFor_ = next.hasQueued() ? c->LoopIndex() + 1 : -1;
}

void Beatboxer::SetQueuedVolume(float volume) {
  // Both sources are addressed, which saves working out which one holds the queued loop.
  if (engine::AudioSource* s = audioSource_1.get()) s->SetQueuedVolume(volume);
  if (engine::AudioSource* s = audioSource_2.get()) s->SetQueuedVolume(volume);
}

void Beatboxer::CancelQueuedLoop() {
  if (engine::AudioSource* s = audioSource_1.get()) s->CancelQueued();
  if (engine::AudioSource* s = audioSource_2.get()) s->CancelQueued();
  queuedFor_ = -1;
}

// Linear over 0.2 seconds from whatever the volume is now: starting at 0.8, a quarter of the way
// gives 0.6. Progress is added before the first write, so the fade takes effect in the step that
// starts it.
engine::Routine Beatboxer::VolumeFadeOut(engine::Ref<engine::AudioSource> source) {
  if (!source) co_return;
  const float start = source->volume;
  const float target = 0, duration = 0.2f;
  float progress = 0;
  while (progress < 1) {
    progress += engine::Time::deltaTime() / duration;
    if (!source) co_return;
    source->volume = start + (target - start) * engine::Clamp01(progress);
    co_await engine::NextFrame{};
  }
  if (source) source->volume = 0;  // faded, not stopped
}

// Rises from 0 over one second, whatever the volume was before.
engine::Routine Beatboxer::VolumeFadeIn(engine::Ref<engine::AudioSource> audioSource, float targetVolume) {
  const float duration = 1;
  float progress = 0;
  while (progress < 1) {
    progress += engine::Time::deltaTime() / duration;
    if (!audioSource) co_return;
    audioSource->volume = targetVolume * engine::Clamp01(progress);
    co_await engine::NextFrame{};
  }
}

void Beatboxer::Mute() {
  engine::Log(gameObject().name() + " => Mute()");
  if (audioSource_1) StartCoroutine(VolumeFadeOut(audioSource_1));
  if (audioSource_2) StartCoroutine(VolumeFadeOut(audioSource_2));
  if (engine::GameObject* g = normalImageGO.get()) g->SetActive(false);
  if (engine::GameObject* g = mutedImageGO.get()) g->SetActive(true);
  isMuted = true;
  // The queued loop has its own volume, set when it was queued; without this it would start
  // audibly at the next boundary.
  SetQueuedVolume(0);
  onStateChanged.Invoke(this);
}

void Beatboxer::UnMute() {
  engine::Log(gameObject().name() + " => UnMute()");
  if (audioSource_1) StartCoroutine(VolumeFadeIn(audioSource_1, 1));
  if (audioSource_2) StartCoroutine(VolumeFadeIn(audioSource_2, 1));
  if (engine::GameObject* g = normalImageGO.get()) g->SetActive(true);
  if (engine::GameObject* g = mutedImageGO.get()) g->SetActive(false);
  isMuted = false;
  SetQueuedVolume(1);
  onStateChanged.Invoke(this);
}

void Beatboxer::HandleToggleMuteButton() {
  if (isMuted)
    UnMute();
  else
    Mute();
}

void Beatboxer::HandleToggleSoloButton() {
  // Only the flag changes here, no volume; acting on solo is up to the listeners of
  // onStateChanged.
  isSolo = !isSolo;
  onStateChanged.Invoke(this);
}

void Beatboxer::StopPerforming() {
  // A second click during the slide ends here, so the callbacks and the destruction are not
  // triggered twice.
  if (!active) return;
  active = false;
  // The queued loop already lies with the output and would start without any further call from
  // here.
  CancelQueuedLoop();
  engine::Log("Beatboxer() =>  StopPerforming()");
  if (engine::Animator* a = animator.get()) a->SetTrigger("idle");
  if (audioSource_1) StartCoroutine(VolumeFadeOut(audioSource_1));
  if (audioSource_2) StartCoroutine(VolumeFadeOut(audioSource_2));
  if (engine::RectTransform* rt = rectTransform.get()) {
    const engine::Vec2 p = rt->anchoredPosition();
    StartCoroutine(Utils::DoLocalMove(rt, {p.x, -2000.f}, 0.3f, 0, [this] { FinishStopSlide(); }));
  } else {
    FinishStopSlide();
  }
  if (Conductor* c = conductor.get())
    c->onStartPlayLoop.RemoveListener(this, &Beatboxer::HandleRequestPlayLoopEvent);
  onStopPerforming.Invoke(this);
  engine::Log("Beatboxer() =>  StopPerforming() => the game object is destroyed in 1 second");
  // The delay must stay longer than the 0.3 second slide. If the object went first, the move would
  // end without its callback, and FinishStopSlide would never give back the icon and the
  // character.
  gameObject().world().Destroy(&gameObject(), 1);
}

void Beatboxer::FinishStopSlide() {
  if (LoopIcon* icon = selectedLoopIcon.get())
    icon->Enable();
  else
    engine::Log("Beatboxer() =>  StopPerforming() => selectedLoopIcon == NULL");
  if (::IdleGuy* guy = selectedIdleGuy.get())
    guy->RiseUp();
  else
    engine::Log("selectedIdleGuy == NULL");
}

void Beatboxer::StartPlayALoop_1() {
  // At the default tempo of 100 and 16 beats this is 60 / 100 * 16 = 9.6 seconds. The wait is a
  // plain timer, independent of the conductor, and StartPlayALoop_2 schedules nothing after
  // itself.
  const float loopTime = 60.f / tempo * beatsPerLoop;
  if (engine::AudioSource* s = audioSource_1.get()) s->Play();
  if (engine::Animator* a = animator.get()) a->SetTrigger("loop1");
  Utils::DelayedCall(this, loopTime, [this] { StartPlayALoop_2(); });
}

void Beatboxer::StartPlayALoop_2() {
  if (engine::AudioSource* s = audioSource_2.get()) s->Play();
  if (engine::Animator* a = animator.get()) a->SetTrigger("loop2");
}

void Beatboxer::OnPointerDown(engine::PointerEventData& eventData) { touchPosition = eventData.position; }

void Beatboxer::OnPointerUp(engine::PointerEventData& eventData) {
  HandleSwipe(touchPosition, eventData.position);
}

void Beatboxer::HandleSwipe(engine::Vec2 startPosition, engine::Vec2 endPosition) {
  // Unlike the screen-wide detector, a plain tap (no movement) is not a swipe here.
  const SwipeDetection::Direction d = SwipeDetection::Classify(startPosition, endPosition);
  if (d != SwipeDetection::Direction::None) engine::Log(SwipeDetection::Text(d));
}

void Beatboxer::OnPointerClick(engine::PointerEventData&) {
  ::IdleGuy* guy = selectedIdleGuy.get();
  engine::RectTransform* rt = rectTransform.get();
  engine::Log(engine::Format("Click on {0}, archorPos {1}, worldPos {2}", guy ? guy->ID : 0,
                             rt ? rt->anchoredPosition() : engine::Vec2{}, transform().position()));
  // With popup control a click is only reported, and the listener decides; otherwise the click
  // itself stops the performer.
  if (canPopupControl)
    onClick.Invoke(this);
  else
    StopPerforming();
}
