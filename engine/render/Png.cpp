/*
 * Encodes 8-bit RGBA pictures as PNG and puts them on disk through SafeFile, in one of two ways
 * chosen at compile time. With zlib, rows are fetched, filtered, compressed and written one after
 * another, and the whole-picture call feeds its rows into that path. With stb_image_write it is
 * the other way round: the row call gathers a whole picture first, and the encoded bytes stay in
 * memory until the file is written in one go.
 */
#include "engine/render/Png.h"

#include "engine/core/SafeFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#if defined(GLIMBO_PNG_ZLIB)
#include <zlib.h>
#else
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"
#endif

namespace engine {

#if defined(GLIMBO_PNG_ZLIB)

namespace {

// A screenshot is written as it is compressed, a row at a time, with zlib's fastest level
// and one filter ("up": flat art repeats row to row): a few milliseconds and a few hundred
// KB of memory, where trying every filter at the strongest level took a third of a second
// and three copies of the picture.
class PngWriter {
 public:
  explicit PngWriter(SafeFile& f) : f_(f) {}

  // A chunk is length, type, data and checksum. The checksum covers type and data but not the
  // length, so it starts at head + 4. A failed write clears ok_, after which later chunks write
  // nothing.
  void Chunk(const char* type, const uint8_t* data, size_t size) {
    uint8_t head[8];
    Be32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    Be32(tail, static_cast<uint32_t>(crc));
    ok_ = ok_ && f_.Write(head, 8) && (size == 0 || f_.Write(data, size)) && f_.Write(tail, 4);
  }

  bool Image(int width, int height, const std::function<void(int, uint8_t*)>& fetch) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    ok_ = f_.Write(kSignature, 8);
    uint8_t ihdr[13] = {};
    Be32(ihdr, static_cast<uint32_t>(width));
    Be32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;  // bits per channel
    ihdr[9] = 6;  // RGBA
    Chunk("IHDR", ihdr, sizeof ihdr);

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride + 1), cur(stride), up(stride);
    // Compressed bytes leave in IDAT chunks of at most 64 KB, which a decoder joins into one
    // stream.
    out_.resize(1 << 16);
    z.next_out = out_.data();
    z.avail_out = static_cast<uInt>(out_.size());
    for (int y = 0; y < height && ok_; ++y) {
      fetch(y, cur.data());
      // A row starts with its filter byte: 0 stores it plain, as the first row has none above it;
      // 2 stores differences from the row above. They wrap at 256: 10 under 250 gives 16, and the
      // decoder's 250 + 16 wraps back to 10.
      row[0] = y == 0 ? 0 : 2;
      if (y == 0) {
        std::memcpy(row.data() + 1, cur.data(), stride);
      } else {
        for (size_t k = 0; k < stride; ++k) row[k + 1] = static_cast<uint8_t>(cur[k] - up[k]);
      }
      // The unfiltered row becomes the "up" row of the next turn, and fetch overwrites the older
      // buffer.
      cur.swap(up);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
      Pump(z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    Chunk("IEND", nullptr, 0);
    return ok_;
  }

 private:
  static void Be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
  }
  // Compresses what is in, writing an IDAT chunk each time the output buffer fills.
  void Pump(z_stream& z, int flush) {
    // A full buffer may mean deflate holds more output, so it is called again even with no input
    // left; if nothing was pending it answers Z_BUF_ERROR, which does no harm here. Finishing goes
    // on until Z_STREAM_END, so the last, partly filled buffer is written too.
    while (ok_) {
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) {
        ok_ = false;
        return;
      }
      const bool full = z.avail_out == 0;
      if (full || (flush == Z_FINISH && rc == Z_STREAM_END)) {
        Chunk("IDAT", out_.data(), out_.size() - z.avail_out);
        z.next_out = out_.data();
        z.avail_out = static_cast<uInt>(out_.size());
      }
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && !full)) return;
    }
  }

  SafeFile& f_;
  std::vector<uint8_t> out_;
  bool ok_ = true;
};

}  // namespace

bool WritePngRows(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row,
                  std::string* error) {
  if (width <= 0 || height <= 0) return false;
  SafeFile f;
  // The order of the tests matters: Commit is reached only when Image has written its last chunk.
  if (f.Begin(path, SafeFile::Mode::Replace) && PngWriter(f).Image(width, height, row) && f.Commit()) return true;
  if (error) *error = f.error().empty() ? "the picture could not be encoded" : f.error();
  return false;
}

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  if (!rgba) return false;
  const size_t stride = static_cast<size_t>(width) * 4;
  return WritePngRows(
      path, width, height,
      [&](int y, uint8_t* out) { std::memcpy(out, rgba + stride * static_cast<size_t>(y), stride); }, error);
}

#else

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  std::string bytes;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  // The file is not touched until the whole picture has been encoded, so a failure here leaves it
  // as it was.
  if (stbi_write_png_to_func(append, &bytes, width, height, 4, rgba, width * 4) == 0) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  std::string why;
  if (SafeFile::WriteWhole(path, bytes, SafeFile::Mode::Replace, why)) return true;
  if (error) *error = why;
  return false;
}

bool WritePngRows(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row,
                  std::string* error) {
  if (width <= 0 || height <= 0) return false;
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> rgba(stride * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) row(y, rgba.data() + stride * static_cast<size_t>(y));
  return WritePng(path, width, height, rgba.data(), error);
}

#endif

}  // namespace engine
