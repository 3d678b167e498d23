/*
 * Bakes a regular face and an optional bold one into a single page of 8-bit coverage, with tables
 * of glyph boxes, advances and kerning, then answers measuring and glyph lookups from those
 * tables. Begin parses the faces, and each BakeStep does one slice of kerning, placing or drawing
 * on the state held in Baking, until Finish fills the glyph tables and sets loaded_.
 * LoadFromMemory runs the steps in a loop, while BeginLoad leaves them to the caller. Save and
 * Restore carry a finished bake through a checksummed block of bytes. The tables share one index,
 * the slot, which is a code point's position in codepoints_.
 */
#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <iterator>

#include "engine/core/Checksum.h"
#include "engine/core/Log.h"
#include "engine/core/ReadFile.h"

// Private copies of the packer and rasteriser, so nothing clashes with another user of stb.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include "stb_rect_pack.h"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"

namespace engine {

namespace {

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, 64u << 20)) return false;
  out.assign(bytes.begin(), bytes.end());
  // An empty file counts as a failed read, so a caller that gets true has at least one byte.
  return !out.empty();
}

// ASCII, Latin-1, the French ligatures and the punctuation that turns up in UI copy of the
// game's languages.
std::vector<uint32_t> BakedCodepoints() {
  // The list must stay in ascending order and start with 32 to 126 unbroken: Slot computes the
  // ASCII slots directly and finds the others by binary search. It holds 95 + 96 + 23 = 214 code
  // points, so 'A' is slot 33 and U+00A0 is slot 95.
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c <= 126; ++c) cps.push_back(c);
  for (uint32_t c = 160; c <= 255; ++c) cps.push_back(c);
  // Kept in step with the browser build's font subset (apps/web/CMakeLists.txt).
  for (uint32_t c : {0x0152u, 0x0153u, 0x0178u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du,
                     0x201Eu, 0x2022u, 0x2026u, 0x2039u, 0x203Au, 0x20ACu, 0x2122u, 0x2190u, 0x2191u, 0x2192u,
                     0x2193u, 0x266Au, 0x266Bu})
    cps.push_back(c);
  return cps;
}

// Font files store numbers high byte first, whatever the machine. There is no bounds check, so the
// caller must know that at + 3 lies inside the data.
uint32_t ReadU32(const std::vector<uint8_t>& d, size_t at) {
  return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// stb_truetype trusts its input: check that the table directory and every table it names
// lie inside the file before handing it over, so a truncated file cannot crash us.
bool PlausibleFont(const std::vector<uint8_t>& d) {
  // An empty vector fails here, which is also how an absent bold face is turned down in Begin.
  if (d.size() < 12) return false;
  const uint32_t tag = ReadU32(d, 0);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
  const size_t tables = (size_t(d[4]) << 8) | d[5];
  // The directory is a 12-byte header followed by 16 bytes a table, so 10 tables need at least 172
  // bytes before any record may be read.
  if (tables == 0 || d.size() < 12 + 16 * tables) return false;
  for (size_t t = 0; t < tables; ++t) {
    const size_t rec = 12 + 16 * t;
    // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round and pass the
    // size test.
    const uint64_t offset = ReadU32(d, rec + 8), length = ReadU32(d, rec + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}

}  // namespace

// Everything a bake needs between steps, dropped when it ends or fails. It holds pointers into the
// owner's vectors: infos into the face data, ranges into codepoints_ and packed, and pc into
// pixels_. None of those may be reallocated while a bake is running.
struct FontAtlas::Baking {
  stbtt_fontinfo infos[2];
  int faceCount = 0, nsizes = 0, slots = 0;
  std::vector<stbtt_packedchar> packed;
  std::vector<stbtt_pack_range> ranges;
  // The boxes with their positions on the page, copied from rects for each page size tried.
  std::vector<stbrp_rect> placed[2];
  stbtt_pack_context pc{};
  bool packing = false;
  std::vector<int> glyphIndex[2];  // per slot
  // What the next step does: kerning rows, placing the glyphs on a page, then drawing them
  // a run of glyphs at a time.
  enum class Phase { Kerning, Placing, Drawing } phase = Phase::Kerning;
  int kernFace = 0, kernRow = 0;
  // Placing: faces measured, the page size tried (kDims), the face packed next on it.
  std::vector<stbrp_rect> rects[2];
  uint64_t area = 0;
  int measured = 0, dim = 0, packingFace = 0;
  stbrp_context packer{};
  std::vector<stbrp_node> nodes;
  bool placedOnPage = false;
  int next = 0;   // face * nsizes + size drawn next
  int first = 0;  // its first slot not yet drawn
  // Runs on success and failure alike, since both reset baking_. The flag keeps PackEnd from being
  // called on a context that PackBegin never set up.
  ~Baking() {
    if (packing) stbtt_PackEnd(&pc);
  }
};

// Defined here because the unique_ptr member needs the complete Baking type to destroy it.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

namespace {
// The regular face is required. A bold face that cannot be read costs a warning and leaves its
// vector empty, which Begin takes as having no bold.
bool ReadFaces(const FontAtlas::Options& options, std::vector<uint8_t>& regular, std::vector<uint8_t>& bold) {
  if (!ReadFile(options.regularPath, regular)) {
    LogError(Format("FontAtlas: cannot read font {0}; text will not be drawn", options.regularPath));
    return false;
  }
  if (!options.boldPath.empty() && !ReadFile(options.boldPath, bold))
    LogWarning(Format("FontAtlas: cannot read bold font {0}; using the regular face", options.boldPath));
  return true;
}
}  // namespace

bool FontAtlas::Load(const Options& options) {
  std::vector<uint8_t> regular, bold;
  if (!ReadFaces(options, regular, bold)) {
    loaded_ = false;
    return false;
  }
  return LoadFromMemory(std::move(regular), std::move(bold), options.pixelSizes);
}

bool FontAtlas::LoadFromMemory(std::vector<uint8_t> regular, std::vector<uint8_t> bold,
                               const std::vector<float>& pixelSizes) {
  loaded_ = false;
  if (!Begin(std::move(regular), std::move(bold), pixelSizes)) return Failed();
  while (!BakeStep()) {
  }
  // BakeStep reports true on failure too, so the outcome has to come from loaded_.
  return loaded_;
}

// Reads and parses the files at once but leaves the baking to later BakeStep calls. If Begin
// fails, Failed drops the state and the next BakeStep returns true straight away, with loaded_
// still false.
void FontAtlas::BeginLoad(const Options& options) {
  loaded_ = false;
  std::vector<uint8_t> regular, bold;
  if (!ReadFaces(options, regular, bold)) return;
  if (!Begin(std::move(regular), std::move(bold), options.pixelSizes)) Failed();
}

// Returns true when no work is left, whether the bake succeeded, failed or was not started;
// loaded_ tells which.
bool FontAtlas::BakeStep() {
  if (!baking_) return true;
  Baking& b = *baking_;
  bool ok = true;
  switch (b.phase) {
    case Baking::Phase::Kerning: KernRows(); break;
    case Baking::Phase::Placing: ok = Place(); break;
    case Baking::Phase::Drawing:
      // The counter runs over faces times sizes: two faces at three sizes give 0 to 5, and the
      // step that finds it at 6 does the finishing.
      if (b.next < b.faceCount * b.nsizes) {
        ok = DrawNext();
      } else {
        Finish();
        return true;
      }
      break;
  }
  if (!ok) Failed();
  // Failed destroys the object that b refers to, so the test reads the pointer and b must not be
  // touched from here on.
  return !baking_;
}

// Drops a partial bake so that no half-drawn page remains. The constant false lets callers return
// its result directly.
bool FontAtlas::Failed() {
  baking_.reset();
  loaded_ = false;
  pixels_.clear();
  width_ = height_ = 0;
  LogError("FontAtlas: the font could not be baked; text will not be drawn");
  return false;
}

bool FontAtlas::Begin(std::vector<uint8_t> regular, std::vector<uint8_t> bold, const std::vector<float>& sizesIn) {
  baking_ = std::make_unique<Baking>();
  Baking& b = *baking_;
  // Sizes outside 4 to 512 are dropped and the rest sorted with duplicates removed, so {48, 24,
  // 24, 2} becomes {24, 48}. PickSize relies on the ascending order to settle ties, and the
  // fallback to 32 keeps the list from being empty.
  sizes_.clear();
  for (float s : sizesIn)
    if (s >= 4 && s <= 512) sizes_.push_back(s);
  std::sort(sizes_.begin(), sizes_.end());
  sizes_.erase(std::unique(sizes_.begin(), sizes_.end()), sizes_.end());
  if (sizes_.empty()) sizes_.push_back(32);

  codepoints_ = BakedCodepoints();
  const int slots = static_cast<int>(codepoints_.size());
  const int nsizes = static_cast<int>(sizes_.size());

  stbtt_fontinfo* infos = b.infos;
  faces_[0] = Face{};
  faces_[1] = Face{};
  // The bytes move into the faces before stbtt_InitFont, because the font info keeps a pointer to
  // them instead of a copy.
  faces_[0].data = std::move(regular);
  faces_[1].data = std::move(bold);
  if (!PlausibleFont(faces_[0].data) || !stbtt_InitFont(&infos[0], faces_[0].data.data(), 0)) return false;
  hasBold_ = PlausibleFont(faces_[1].data) && stbtt_InitFont(&infos[1], faces_[1].data.data(), 0);
  if (!hasBold_) faces_[1].data.clear();
  const int faceCount = hasBold_ ? 2 : 1;

  for (int f = 0; f < faceCount; ++f) {
    Face& face = faces_[f];
    const stbtt_fontinfo& info = infos[f];
    // Metrics are stored for a size of one em and multiplied by the wanted size when asked for.
    // With 2048 units to the em, an ascent of 1900 is kept as about 0.928.
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    face.ascent = static_cast<float>(asc) * em;
    face.descent = static_cast<float>(desc) * em;
    face.lineGap = static_cast<float>(gap) * em;
    std::vector<int>& glyphIndex = b.glyphIndex[f];
    glyphIndex.resize(slots);
    face.advance.resize(slots);
    for (int s = 0; s < slots; ++s) {
      // A code point the font lacks gives glyph 0, the font's missing-glyph shape, and takes that
      // glyph's advance.
      glyphIndex[s] = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoints_[s]));
      int adv, lsb;
      stbtt_GetGlyphHMetrics(&info, glyphIndex[s], &adv, &lsb);
      face.advance[s] = static_cast<float>(adv) * em;
    }
    // One float for each ordered pair, 214 x 214 = 45,796 of them, allocated if the font carries
    // kerning data. An empty table means no kerning to the rest of the class.
    if (info.kern || info.gpos) face.kern.assign(static_cast<size_t>(slots) * slots, 0.0f);
  }
  b.faceCount = faceCount;
  b.nsizes = nsizes;
  b.slots = slots;
  b.phase = Baking::Phase::Kerning;
  return true;
}

// Kerning pairs looked up once (the per-pair lookup is too slow for every frame), a few
// rows a step: all of them take longer than a browser task should.
void FontAtlas::KernRows() {
  // With 214 rows a face takes nine steps: eight of 24 rows and a last one of 22. A face without a
  // table passes through in one step.
  constexpr int kRowsPerStep = 24;
  Baking& b = *baking_;
  const int slots = b.slots;
  Face& face = faces_[b.kernFace];
  if (!face.kern.empty()) {
    const stbtt_fontinfo& info = b.infos[b.kernFace];
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1);
    const std::vector<int>& glyphIndex = b.glyphIndex[b.kernFace];
    const int end = std::min(slots, b.kernRow + kRowsPerStep);
    // The row is the left glyph and the column the right one; Advance reads the table in the same
    // order.
    for (int a = b.kernRow; a < end; ++a)
      for (int c = 0; c < slots; ++c)
        if (const int k = stbtt_GetGlyphKernAdvance(&info, glyphIndex[a], glyphIndex[c]); k != 0)
          face.kern[static_cast<size_t>(a) * slots + c] = static_cast<float>(k) * em;
    b.kernRow = end;
    if (b.kernRow < slots) return;
    // A font may have the tables and still kern none of these pairs. Dropping the zeros saves the
    // memory and lets Advance skip the second lookup.
    if (std::all_of(face.kern.begin(), face.kern.end(), [](float k) { return k == 0; })) face.kern.clear();
  }
  // The row restarts for the next face; after the last face the phase moves on.
  b.kernRow = 0;
  if (++b.kernFace >= b.faceCount) b.phase = Baking::Phase::Placing;
}

// Every glyph's box is measured once; the page is the first size the boxes fit in, and the
// glyphs are rasterised once, into that page. A step measures a face, packs a face's boxes on
// one page size, or sets up the page.
bool FontAtlas::Place() {
  constexpr int kPadding = 1;
  static constexpr int kDims[][2] = {{512, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}, {2048, 4096}, {4096, 4096}};
  constexpr int kDimCount = static_cast<int>(std::size(kDims));
  Baking& b = *baking_;
  const int faceCount = b.faceCount, nsizes = b.nsizes, slots = b.slots;
  if (b.measured < faceCount) {
    const int f = b.measured++;
    // Both arrays get their full size on the first face. Resizing them later could move packed and
    // leave the ranges already filled in pointing at freed memory.
    if (f == 0) {
      b.packed.resize(static_cast<size_t>(faceCount) * nsizes * slots);
      b.ranges.resize(static_cast<size_t>(faceCount) * nsizes);
    }
    for (int s = 0; s < nsizes; ++s) {
      stbtt_pack_range& r = b.ranges[static_cast<size_t>(f) * nsizes + s];
      r = stbtt_pack_range{};
      // STBTT_POINT_SIZE asks for the em to be this many pixels, in keeping with the em scale used
      // for the metrics. A plain size would set the height from ascent to descent instead.
      r.font_size = STBTT_POINT_SIZE(sizes_[s]);
      r.array_of_unicode_codepoints = reinterpret_cast<int*>(codepoints_.data());
      r.num_chars = slots;
      r.chardata_for_range = b.packed.data() + (static_cast<size_t>(f) * nsizes + s) * slots;
    }
    // A throwaway context without pixels: measuring takes the padding and oversampling settings
    // from it, not a page.
    stbtt_pack_context measure;
    if (!stbtt_PackBegin(&measure, nullptr, kPadding + 1, kPadding + 1, 0, kPadding, nullptr)) return false;
    b.rects[f].resize(static_cast<size_t>(nsizes) * slots);
    const int n = stbtt_PackFontRangesGatherRects(&measure, &b.infos[f], &b.ranges[static_cast<size_t>(f) * nsizes],
                                                  nsizes, b.rects[f].data());
    stbtt_PackEnd(&measure);
    b.rects[f].resize(static_cast<size_t>(n));
    // Every range gave one rect per code point, so a range's rects start at its index x slots.
    if (b.rects[f].size() != static_cast<size_t>(nsizes) * slots) return false;
    // The summed area is a lower bound on the page, used below to pass over sizes that cannot hold
    // the boxes.
    for (const stbrp_rect& r : b.rects[f]) b.area += static_cast<uint64_t>(r.w) * r.h;
    return true;
  }
  if (!b.placedOnPage) {
    // The next page size the boxes could fit in, tried face by face (as they are drawn).
    if (b.packingFace == 0) {
      // One padding is held back at the right and bottom edges, so a 512 page offers 511 x 511 =
      // 261,121 pixels. An area of 300,000 skips it and tries 1024 x 1024 first.
      while (b.dim < kDimCount &&
             static_cast<uint64_t>(kDims[b.dim][0] - kPadding) * (kDims[b.dim][1] - kPadding) < b.area)
        ++b.dim;
      if (b.dim >= kDimCount) return false;
      b.nodes.resize(static_cast<size_t>(kDims[b.dim][0] - kPadding));
      stbrp_init_target(&b.packer, kDims[b.dim][0] - kPadding, kDims[b.dim][1] - kPadding, b.nodes.data(),
                        static_cast<int>(b.nodes.size()));
    }
    const int f = b.packingFace;
    // The packer writes positions into its input, so it works on a copy and the measured boxes
    // stay ready for another page size. It hands the boxes back in their original order, which
    // DrawNext's indexing depends on.
    b.placed[f] = b.rects[f];
    if (!stbrp_pack_rects(&b.packer, b.placed[f].data(), static_cast<int>(b.placed[f].size()))) {
      // Enough area does not ensure a fit. Both faces share the page, so a failure starts again
      // from the first face on a fresh target.
      b.packingFace = 0;  // the next size up
      ++b.dim;
      return b.dim < kDimCount;
    }
    if (++b.packingFace < faceCount) return true;
    b.placedOnPage = true;
    width_ = kDims[b.dim][0];
    height_ = kDims[b.dim][1];
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<stbrp_node>().swap(b.nodes);
    return true;
  }
  // The context opened next keeps a raw pointer to this buffer, so pixels_ must not be resized
  // until drawing is over.
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  if (!stbtt_PackBegin(&b.pc, pixels_.data(), width_, height_, 0, kPadding, nullptr)) return false;
  b.packing = true;
  b.next = 0;
  b.first = 0;
  b.phase = Baking::Phase::Drawing;
  return true;
}

// A run of glyphs of one face at one size; the large sizes take a few runs.
bool FontAtlas::DrawNext() {
  Baking& b = *baking_;
  const int f = b.next / b.nsizes, s = b.next % b.nsizes;
  const stbtt_pack_range& whole = b.ranges[static_cast<size_t>(b.next)];
  // About the same ink a run, whatever the size.
  const float size = sizes_[static_cast<size_t>(s)];
  // The run shrinks with the square of the size, between 16 glyphs and the whole set. Size 16
  // gives 500, cut to all 214 slots; size 32 gives 125, so two runs; size 64 gives 31, so seven;
  // size 100 gives 12, raised to 16.
  const int run = std::clamp(static_cast<int>(8000.0f / (size * size) * 16), 16, b.slots);
  // The part shares the whole range's arrays. Code points, output records and boxes are all
  // shifted by the same first slot, and must stay in step or glyphs would land in other glyphs'
  // boxes.
  stbtt_pack_range part = whole;
  part.array_of_unicode_codepoints = whole.array_of_unicode_codepoints + b.first;
  part.chardata_for_range = whole.chardata_for_range + b.first;
  part.num_chars = std::min(run, b.slots - b.first);
  const bool ok = stbtt_PackFontRangesRenderIntoRects(
                      &b.pc, &b.infos[f], &part, 1,
                      b.placed[f].data() + static_cast<size_t>(s) * b.slots + b.first) != 0;
  b.first += part.num_chars;
  if (b.first >= b.slots) {
    b.first = 0;
    ++b.next;
  }
  return ok;
}

void FontAtlas::Finish() {
  Baking& b = *baking_;
  const int faceCount = b.faceCount, nsizes = b.nsizes, slots = b.slots;
  // Trim the unused bottom of the page.
  int usedHeight = 1;
  for (const auto& p : b.packed) usedHeight = std::max(usedHeight, static_cast<int>(p.y1) + 1);
  // Rounded up to a multiple of four: a lowest edge at 701 gives 702, then 704. Rows are stored
  // top first, so shrinking the vector cuts off just the bottom ones.
  usedHeight = (usedHeight + 3) / 4 * 4;
  if (usedHeight < height_) {
    height_ = usedHeight;
    pixels_.resize(static_cast<size_t>(width_) * height_);
  }

  // Taken after the trim, because v coordinates are fractions of the final height.
  const float iw = 1.0f / static_cast<float>(width_), ih = 1.0f / static_cast<float>(height_);
  for (int f = 0; f < faceCount; ++f) {
    Face& face = faces_[f];
    face.glyphs.resize(static_cast<size_t>(nsizes) * slots);
    for (size_t k = 0; k < face.glyphs.size(); ++k) {
      const stbtt_packedchar& p = b.packed[static_cast<size_t>(f) * nsizes * slots + k];
      Glyph& g = face.glyphs[k];
      // A space has an empty box: it is marked invisible but still has its advance.
      g.visible = p.x1 > p.x0 && p.y1 > p.y0;
      g.x0 = p.xoff;
      g.x1 = p.xoff2;
      // The packer's offsets grow downwards from the baseline while glyph boxes grow upwards, so
      // the two edges swap and change sign: offsets -20 and 5 become y1 = 20 and y0 = -5. Texture
      // rows are not flipped, so v0 belongs with y1, the top edge.
      g.y0 = -p.yoff2;
      g.y1 = -p.yoff;
      g.u0 = static_cast<float>(p.x0) * iw;
      g.u1 = static_cast<float>(p.x1) * iw;
      g.v0 = static_cast<float>(p.y0) * ih;
      g.v1 = static_cast<float>(p.y1) * ih;
    }
  }
  baking_.reset();  // ends the packing of the page (the page is only drawn into before)
  loaded_ = true;
}

namespace {

// Save writes these eight bytes first and Restore compares them all, so changing one makes it
// reject blocks saved earlier.
constexpr char kBakeMagic[8] = {'G', 'L', 'F', 'O', 'N', 'T', 'S', 1};
// Far past any bake: a bigger count is a damaged file, not an allocation to try.
constexpr uint64_t kMaxCount = 64ull << 20;

// Appends values as they lie in memory, so a block suits machines with the same byte order. Array
// suits element types that can be copied byte by byte.
struct BakeWriter {
  std::vector<uint8_t> out;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void U64(uint64_t v) { Bytes(&v, sizeof v); }
  template <class T>
  void Array(const std::vector<T>& v) {
    U64(v.size());
    if (!v.empty()) Bytes(v.data(), v.size() * sizeof(T));
  }
};

struct BakeReader {
  std::span<const uint8_t> in;
  size_t at = 0;
  bool Bytes(void* p, size_t n) {
    // The position never passes the end, so the subtraction cannot wrap; a short read fails and
    // leaves the position where it was.
    if (in.size() - at < n) return false;
    std::memcpy(p, in.data() + at, n);
    at += n;
    return true;
  }
  bool U64(uint64_t& v) { return Bytes(&v, sizeof v); }
  template <class T>
  bool Array(std::vector<T>& v) {
    uint64_t n = 0;
    // Dividing the bytes left by the element size avoids the overflow a multiplication could have.
    // It also means that a damaged count is refused before resize allocates for it.
    if (!U64(n) || n > kMaxCount || (in.size() - at) / sizeof(T) < n) return false;
    v.resize(static_cast<size_t>(n));
    return n == 0 || Bytes(v.data(), v.size() * sizeof(T));
  }
};

// Glyphs field by field: the struct's padding would put unset bytes in the file.
struct PackedGlyph {
  float f[8];
  uint32_t visible;
};

}  // namespace

// Returns an empty vector when nothing is loaded. The order of the fields is the format and must
// match Restore. Both faces are written even without a bold one, and the font files themselves are
// left out. The key is stored as given, for Restore to compare.
std::vector<uint8_t> FontAtlas::Save(uint64_t key) const {
  if (!loaded_) return {};
  BakeWriter w;
  w.Bytes(kBakeMagic, sizeof kBakeMagic);
  w.U64(key);
  w.U64(hasBold_ ? 1 : 0);
  w.U64(static_cast<uint64_t>(width_));
  w.U64(static_cast<uint64_t>(height_));
  w.Array(sizes_);
  w.Array(codepoints_);
  for (const Face& f : faces_) {
    const float metrics[3] = {f.ascent, f.descent, f.lineGap};
    w.Bytes(metrics, sizeof metrics);
    w.Array(f.advance);
    w.Array(f.kern);
    std::vector<PackedGlyph> glyphs(f.glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const Glyph& g = f.glyphs[k];
      glyphs[k] = {{g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}, g.visible ? 1u : 0u};
    }
    w.Array(glyphs);
  }
  w.Array(pixels_);
  // The sum covers every byte before it and is worked out before its own eight bytes are appended.
  w.U64(Checksum64(w.out));
  return std::move(w.out);
}

// Reads everything into locals and moves it into the members after the last check, so a rejected
// block leaves no mixture of old and new tables. loaded_ is cleared first, so any failure also
// leaves the atlas unloaded.
bool FontAtlas::Restore(std::span<const uint8_t> bytes, uint64_t key) {
  loaded_ = false;
  baking_.reset();
  // The least that is read before the bounds-checked reader takes over: 8 bytes of magic, 8 of key
  // and 8 of checksum.
  if (bytes.size() < sizeof kBakeMagic + 16) return false;
  const std::span<const uint8_t> body = bytes.first(bytes.size() - 8);
  uint64_t sum = 0;
  std::memcpy(&sum, bytes.data() + body.size(), 8);
  if (sum != Checksum64(body) || std::memcmp(body.data(), kBakeMagic, sizeof kBakeMagic) != 0) return false;
  BakeReader r{body, sizeof kBakeMagic};
  uint64_t storedKey = 0, bold = 0, width = 0, height = 0;
  if (!r.U64(storedKey) || storedKey != key || !r.U64(bold) || !r.U64(width) || !r.U64(height)) return false;
  std::vector<float> sizes;
  std::vector<uint32_t> codepoints;
  Face faces[2];
  std::vector<uint8_t> pixels;
  if (!r.Array(sizes) || !r.Array(codepoints)) return false;
  const size_t slots = codepoints.size();
  for (Face& f : faces) {
    float metrics[3];
    std::vector<PackedGlyph> glyphs;
    if (!r.Bytes(metrics, sizeof metrics) || !r.Array(f.advance) || !r.Array(f.kern) || !r.Array(glyphs)) return false;
    f.ascent = metrics[0];
    f.descent = metrics[1];
    f.lineGap = metrics[2];
    f.glyphs.resize(glyphs.size());
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const PackedGlyph& p = glyphs[k];
      f.glyphs[k] = {p.f[0], p.f[1], p.f[2], p.f[3], p.f[4], p.f[5], p.f[6], p.f[7], p.visible != 0};
    }
  }
  // Bytes left over mean that the layout differs from the one read here, so the block is refused.
  if (!r.Array(pixels) || r.at != body.size()) return false;
  // The lookups index these tables by slot and size: they must agree before anything reads them.
  const bool faceCount = bold != 0;
  // The limits on width and height are tested before they are multiplied, which keeps the product
  // small. Demanding the same code points as a fresh bake preserves the order that Slot relies on.
  if (sizes.empty() || slots == 0 || width == 0 || height == 0 || width > 8192 || height > 8192 ||
      pixels.size() != width * height || codepoints != BakedCodepoints())
    return false;
  for (int k = 0; k <= (faceCount ? 1 : 0); ++k) {
    const Face& f = faces[k];
    // With 214 slots and three sizes, a face needs 214 advances, 642 glyphs and either no kerning
    // or 45,796 values. The second face is checked when the block says it has a bold.
    if (f.advance.size() != slots || (!f.kern.empty() && f.kern.size() != slots * slots) ||
        f.glyphs.size() != sizes.size() * slots)
      return false;
  }
  for (int k = 0; k < 2; ++k) faces_[k] = std::move(faces[k]);
  hasBold_ = faceCount;
  sizes_ = std::move(sizes);
  codepoints_ = std::move(codepoints);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  pixels_ = std::move(pixels);
  loaded_ = true;
  return true;
}

// White with the coverage as alpha, so that multiplying by a vertex colour gives text of that
// colour. The result takes four times the page's memory.
std::vector<uint8_t> FontAtlas::ToRgba() const {
  std::vector<uint8_t> rgba(pixels_.size() * 4);
  for (size_t k = 0; k < pixels_.size(); ++k) {
    rgba[4 * k + 0] = 255;
    rgba[4 * k + 1] = 255;
    rgba[4 * k + 2] = 255;
    rgba[4 * k + 3] = pixels_[k];
  }
  return rgba;
}

int FontAtlas::Slot(uint32_t cp) const {
  if (cp >= 32 && cp <= 126) return static_cast<int>(cp - 32);
  auto it = std::lower_bound(codepoints_.begin(), codepoints_.end(), cp);
  // The search gives the first entry not below cp, which may be a neighbour, so it has to be
  // compared.
  if (it == codepoints_.end() || *it != cp) return -1;
  return static_cast<int>(it - codepoints_.begin());
}

int FontAtlas::SlotOrFallback(uint32_t cp) const {
  if (!loaded_ || cp < 32 || cp == 127) return -1;  // control characters take no room
  int s = Slot(cp);
  // Characters outside the baked set share the slot of '?', which is 63 - 32 = 31. Code points 128
  // to 159 take this path as well.
  return s >= 0 ? s : Slot('?');
}

float FontAtlas::Ascent(float size, FontStyle style) const { return loaded_ ? FaceOf(style).ascent * size : 0; }

float FontAtlas::Descent(float size, FontStyle style) const { return loaded_ ? FaceOf(style).descent * size : 0; }

float FontAtlas::LineHeight(float size, FontStyle style) const {
  if (!loaded_) return 0;
  const Face& f = FaceOf(style);
  // Descent is negative below the baseline, so subtracting it adds to the height: 0.9 + 0.25 + 0
  // at size 32 gives 36.8.
  return (f.ascent - f.descent + f.lineGap) * size;
}

// The pen movement after cp, including kerning towards next; 0 for next means that nothing
// follows. The result scales directly with size and does not depend on which sizes were baked.
float FontAtlas::Advance(uint32_t cp, uint32_t next, float size, FontStyle style) const {
  int a = SlotOrFallback(cp);
  if (a < 0) return 0;
  const Face& f = FaceOf(style);
  float adv = f.advance[a];
  if (next != 0 && !f.kern.empty()) {
    // The same fallback as for drawing, so a replaced character kerns as the '?' shown in its
    // place.
    int b = SlotOrFallback(next);
    if (b >= 0) adv += f.kern[static_cast<size_t>(a) * codepoints_.size() + b];
  }
  return adv * size;
}

// Reads one code point ahead so that each advance can include its kerning: "AV" is Advance(A, V)
// plus Advance(V, 0). Control characters add nothing, so a newline does not start a new line here.
float FontAtlas::MeasureWidth(std::string_view text, float size, FontStyle style) const {
  if (!loaded_ || text.empty()) return 0;
  float w = 0;
  size_t i = 0;
  uint32_t cp = NextCodepoint(text, i);
  while (true) {
    const bool haveNext = i < text.size();
    const uint32_t next = haveNext ? NextCodepoint(text, i) : 0;
    w += Advance(cp, next, size, style);
    if (!haveNext) break;
    cp = next;
  }
  return w;
}

int FontAtlas::PickSize(float pixelSize) const {
  if (sizes_.empty()) return 0;
  int best = 0;
  float bestErr = 1e30f;
  for (int k = 0; k < static_cast<int>(sizes_.size()); ++k) {
    // Compares ratios instead of differences, so scaling up and scaling down by the same factor
    // count alike. Between 24 and 48 the switch lies near 33.9: 33 picks 24 and 34 picks 48. The
    // floor of 1 keeps zero and negative sizes out of the division.
    float err = std::fabs(std::log(sizes_[k] / std::max(pixelSize, 1.0f)));
    if (err <= bestErr) {  // ties go to the larger size
      best = k;
      bestErr = err;
    }
  }
  return best;
}

// Returns nullptr for control characters, an index outside the sizes or an unloaded atlas. A space
// does return a glyph, so visible must be checked before drawing. The pointer leads into the
// face's table and lasts until the atlas is loaded again.
const FontAtlas::Glyph* FontAtlas::Find(uint32_t cp, int sizeIndex, FontStyle style) const {
  int s = SlotOrFallback(cp);
  if (s < 0 || sizeIndex < 0 || sizeIndex >= static_cast<int>(sizes_.size())) return nullptr;
  // Glyphs are grouped by size, then by slot: 'A' at size index 2 is entry 2 x 214 + 33 = 461.
  return &FaceOf(style).glyphs[static_cast<size_t>(sizeIndex) * codepoints_.size() + s];
}

}  // namespace engine
