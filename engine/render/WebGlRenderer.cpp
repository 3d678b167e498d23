/*
 * Draws draw lists with WebGL, into the page's canvas or into textures that later lists can use.
 * Create makes the context and Init the one shader program, the two buffers and a white texel; a
 * frame is then BeginFrame, which clears, followed by Submit. Submit and DrawToTexture both end in
 * SubmitMapped, which uploads the list and issues its commands under a given mapping and pixel
 * bounds. Textures are known outside by table ids, while premultiplied_ is indexed by GL name and
 * tells SubmitMapped how to blend each one.
 */
#include "engine/render/WebGlRenderer.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/FontAtlas.h"

namespace engine {

namespace {

// The bound texture sampled with `filter` and clamped at its edges: WebGL 1 samples
// non-power-of-two textures only when clamped.
void SampleClamped(GLint filter) {
  // GL's default minifying filter reads mipmaps, and none are made here; a texture left with that
  // default would be incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Positions arrive in canvas units; the viewport is the letterboxed canvas area, so the
// vertex shader only maps the canvas (0..width x 0..1080, y up; u_half is half its size) to
// clip space.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_col;
varying vec2 v_uv;
varying vec4 v_col;
uniform vec2 u_half;
void main() {
  v_uv = a_uv;
  v_col = a_col;
  gl_Position = vec4(a_pos / u_half - 1.0, 0.0, 1.0);
}
)";

// One program serves pictures, text and plain shapes: a shape without a texture samples the white
// texel, so its vertex colour comes through unchanged.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_col;
void main() { gl_FragColor = v_col * texture2D(u_tex, v_uv); }
)";

GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    LogError(Format("WebGlRenderer: shader does not compile: {0}", std::string(log)));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Fixed attribute slots, shared by the bindings in Init and the vertex layout in SubmitMapped.
constexpr GLuint kPos = 0, kUv = 1, kCol = 2;

}  // namespace

std::unique_ptr<WebGlRenderer> WebGlRenderer::Create(const std::string& selector) {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = false;
  attrs.depth = false;
  attrs.stencil = false;
  attrs.antialias = false;  // the draw list has its own fringes
  attrs.premultipliedAlpha = false;
  attrs.preserveDrawingBuffer = true;  // screenshots read the last frame
  // Each extension enabled is a wait on the GPU process at start; the one needed is asked for.
  attrs.enableExtensionsByDefault = false;
  // WebGL 2 is tried first because it has 32-bit indices built in; WebGL 1 is the fallback.
  attrs.majorVersion = 2;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector.c_str(), &attrs);
  bool webgl1 = false;
  if (ctx <= 0) {
    attrs.majorVersion = 1;
    ctx = emscripten_webgl_create_context(selector.c_str(), &attrs);
    webgl1 = true;
  }
  if (ctx <= 0) {
    LogError(Format("WebGlRenderer: no WebGL context on {0}", selector));
    return nullptr;
  }
  emscripten_webgl_make_context_current(ctx);
  // The indices are uploaded and drawn as uint32_t, which WebGL 1 accepts only with this
  // extension, so a context without it is given up. With default extensions off, it has to be
  // enabled by hand.
  if (webgl1 && !emscripten_webgl_enable_extension(ctx, "OES_element_index_uint")) {
    LogError("WebGlRenderer: WebGL 1 without 32-bit indices");
    emscripten_webgl_destroy_context(ctx);
    return nullptr;
  }
  std::unique_ptr<WebGlRenderer> r(new WebGlRenderer());
  // Stored before Init runs, so that when Init fails the destructor frees what was made and
  // destroys the context.
  r->context_ = static_cast<int>(ctx);
  if (!r->Init()) return nullptr;
  return r;
}

bool WebGlRenderer::Init() {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Attribute locations take effect at link time, so these calls must come before glLinkProgram.
  glBindAttribLocation(program_, kPos, "a_pos");
  glBindAttribLocation(program_, kUv, "a_uv");
  glBindAttribLocation(program_, kCol, "a_col");
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogError("WebGlRenderer: shader program does not link");
    return false;
  }
  uTexture_ = glGetUniformLocation(program_, "u_tex");
  uHalf_ = glGetUniformLocation(program_, "u_half");
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  SampleClamped(GL_NEAREST);
  return true;
}

WebGlRenderer::~WebGlRenderer() {
  if (context_ <= 0) return;
  // GL calls go to whichever context is current, so this one is made current before its objects
  // are deleted.
  emscripten_webgl_make_context_current(context_);
  textures_.ForEach([](GLuint t) { glDeleteTextures(1, &t); });
  if (white_) glDeleteTextures(1, &white_);
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
  emscripten_webgl_destroy_context(context_);
}

// ---- textures

TextureId WebGlRenderer::CreateTexture(int width, int height, const uint8_t* rgba, bool smooth) {
  if (width <= 0 || height <= 0 || !rgba) return kNoTexture;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row 0 of the image is uploaded first, so v = 0 stays the top row as the draw list expects.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  SampleClamped(filter);
  const TextureId id = textures_.Add(t);
  if (id == kNoTexture) glDeleteTextures(1, &t);
  return id;
}

void WebGlRenderer::DestroyTexture(TextureId id) {
  GLuint t = textures_.Remove(id);
  if (!t) return;
  // GL may hand the same name out again. A flag left set would make a later, ordinary texture
  // blend as premultiplied.
  if (t < premultiplied_.size()) premultiplied_[t] = 0;
  glDeleteTextures(1, &t);
}

// Bakes a list into a new texture through the shared framebuffer object and returns its id, or
// kNoTexture for an empty size, an incomplete framebuffer or a full table. Afterwards the canvas
// is the target again with the viewport over the whole output, so this can run between other
// drawing.
TextureId WebGlRenderer::DrawToTexture(const DrawList& list, Vec2 origin, float pixelScale, int width, int height) {
  if (width <= 0 || height <= 0 || pixelScale <= 0) return kNoTexture;
  emscripten_webgl_make_context_current(context_);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Drawn at whole pixels, one texel a pixel: nearest sampling is exact and cheapest.
  SampleClamped(GL_NEAREST);
  if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // glClear obeys the scissor, so a scissor left on would leave part of the new texture
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Colours come out premultiplied, alpha as it composites: the picture is then laid on
    // the frame with premultiplied blending and looks as the shapes drawn one by one would.
    SubmitMapped(list, CanvasFit::Picture(origin, pixelScale, width, height), {0, 0, width, height});
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  if (!complete) {
    glDeleteTextures(1, &t);
    return kNoTexture;
  }
  const TextureId id = textures_.Add(t);
  if (id == kNoTexture) {
    glDeleteTextures(1, &t);
    return kNoTexture;
  }
  if (premultiplied_.size() <= t) premultiplied_.resize(t + 1, 0);
  premultiplied_[t] = 1;
  return id;
}

void WebGlRenderer::SetBlend(bool premultiplied) {
  const int want = premultiplied ? 1 : 0;
  if (blend_ == want) return;
  blend_ = want;
  // Half-transparent white drawn on a cleared texture gives colour 0.5 and alpha 0.5. Laid on a
  // frame of 0.2 with GL_ONE, that is 0.5 + 0.5 * 0.2 = 0.6, the same as drawing the white
  // directly. GL_SRC_ALPHA would apply the alpha twice and give 0.35.
  glBlendFuncSeparate(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

bool WebGlRenderer::UploadFont(FontAtlas& font) {
  if (!font.loaded()) return false;
  if (font.textureId() != kNoTexture) DestroyTexture(font.textureId());
  std::vector<uint8_t> rgba = font.ToRgba();
  TextureId id = CreateTexture(font.width(), font.height(), rgba.data(), true);
  font.setTextureId(id);
  return id != kNoTexture;
}

// Starts an upload in pieces: drops the old texture and makes an empty one of the atlas's size,
// which UploadFontRows then fills. WebGL zeroes the new storage, so glyphs whose rows have not
// arrived yet are transparent. The font gets the new id at once, or kNoTexture on failure.
bool WebGlRenderer::BeginFontUpload(FontAtlas& font) {
  if (font.textureId() != kNoTexture) DestroyTexture(font.textureId());
  font.setTextureId(kNoTexture);
  if (!font.loaded() || font.width() <= 0 || font.height() <= 0) return false;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, font.width(), font.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  SampleClamped(GL_LINEAR);
  const TextureId id = textures_.Add(t);
  if (id == kNoTexture) glDeleteTextures(1, &t);
  font.setTextureId(id);
  return id != kNoTexture;
}

// Uploads `rows` rows from `y` on and returns the row to continue from; a height of 600 taken 256
// at a time gives 256, 512, 600. At least one row is taken, so a caller's loop moves on. The
// height also comes back when there is no texture or `y` is out of range, so reaching it ends the
// loop but does not prove an upload.
int WebGlRenderer::UploadFontRows(const FontAtlas& font, int y, int rows) {
  const GLuint t = textures_.Find(font.textureId());
  const int w = font.width(), end = std::min(font.height(), y + std::max(1, rows));
  if (!t || y < 0 || y >= end) return font.height();
  scratch_.resize(static_cast<size_t>(w) * (end - y) * 4);
  const uint8_t* coverage = font.pixels().data() + static_cast<size_t>(y) * w;
  for (size_t k = 0; k < scratch_.size() / 4; ++k) {
    scratch_[4 * k + 0] = scratch_[4 * k + 1] = scratch_[4 * k + 2] = 255;
    scratch_[4 * k + 3] = coverage[k];
  }
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, end - y, GL_RGBA, GL_UNSIGNED_BYTE, scratch_.data());
  // Swapping with an empty vector gives the memory back, which clear() would not.
  if (end == font.height()) std::vector<uint8_t>().swap(scratch_);
  return end;
}

// ---- output and mapping

void WebGlRenderer::SetOutputSize(int width, int height) {
  // At least one pixel each way, so nothing that divides by the output size meets a zero. Only the
  // numbers change here; the viewport follows at the next frame.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}



// ---- frame

void WebGlRenderer::BeginFrame(Color background) {
  emscripten_webgl_make_context_current(context_);
  const CanvasFit::Pixels c = Fit().CanvasPixels();
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width_, height_);
  // A canvas that takes the whole output (the page's usual case) has no bars to clear.
  if (c.x > 0 || c.y > 0 || c.width < width_ || c.height < height_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The viewport does not limit glClear but the scissor does, so this keeps the background off
    // the black bars just cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(c.x, c.y, c.width, c.height);
  }
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void WebGlRenderer::Submit(const DrawList& list) {
  const CanvasFit f = Fit();
  SubmitMapped(list, f, f.CanvasPixels());
  glViewport(0, 0, width_, height_);
}

void WebGlRenderer::SubmitMapped(const DrawList& list, const CanvasFit& f, const CanvasFit::Pixels& bounds) {
  const auto& vtx = list.vertices();
  const auto& idx = list.indices();
  if (vtx.empty() || idx.empty() || f.scale <= 0) return;

  // The shader maps the whole canvas to the viewport.
  const CanvasFit::Pixels vp = f.CanvasPixels();
  glViewport(vp.x, vp.y, vp.width, vp.height);
  glUseProgram(program_);
  glUniform1i(uTexture_, 0);
  glUniform2f(uHalf_, f.canvas.x * 0.5f, f.canvas.y * 0.5f);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  // Matches neither mode, so the SetBlend call below reaches GL whatever was set before.
  blend_ = -1;
  SetBlend(false);

  // Buffers grow only; a steady frame reuses them.
  const size_t vbytes = vtx.size() * sizeof(DrawVert), ibytes = idx.size() * sizeof(uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Room for half as much again: 4000 bytes needed allocates 6000, and later lists up to 6000 only
  // overwrite the contents.
  if (vbytes > vboBytes_) {
    vboBytes_ = vbytes * 3 / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), vtx.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  if (ibytes > iboBytes_) {
    iboBytes_ = ibytes * 3 / 2;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), idx.data());

  const GLsizei stride = sizeof(DrawVert);
  glEnableVertexAttribArray(kPos);
  glEnableVertexAttribArray(kUv);
  glEnableVertexAttribArray(kCol);
  // Each pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so vbo_ must
  // still be bound here. Colours are normalized bytes: 255 reaches the shader as 1.0.
  glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(DrawVert, pos)));
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(DrawVert, uv)));
  glVertexAttribPointer(kCol, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(DrawVert, col)));

  // Clips in whole pixels of the bounds; GL's scissor origin is bottom-left like the canvas.
  // Each GL call is a trip out of the program and a check in the browser: the texture and
  // the scissor are set only when they change from one command to the next.
  glEnable(GL_SCISSOR_TEST);
  GLuint bound = 0;
  // Holds the last scissor as edges, not sizes. The start value is an empty box, which no command
  // that passes the emptiness test below can equal.
  int scissor[4] = {-1, -1, -1, -1};
  for (const DrawCmd& cmd : list.commands()) {
    if (cmd.indexCount == 0) continue;
    GLuint tex = white_;
    if (cmd.texture != kNoTexture) {
      tex = textures_.Find(cmd.texture);
      if (!tex) continue;  // gone: draw nothing
    }
    const CanvasFit::Pixels c = f.RectPixels(cmd.clip);
    // Intersects the command's clip with the bounds: a clip from 10 to 60 within bounds from 0 to
    // 40 leaves 10 to 40. An empty result is skipped, as a negative size would be a GL error.
    const int x0 = std::max(c.x, bounds.x), y0 = std::max(c.y, bounds.y);
    const int x1 = std::min(c.x + c.width, bounds.x + bounds.width);
    const int y1 = std::min(c.y + c.height, bounds.y + bounds.height);
    if (x1 <= x0 || y1 <= y0) continue;
    if (x0 != scissor[0] || y0 != scissor[1] || x1 != scissor[2] || y1 != scissor[3]) {
      glScissor(x0, y0, x1 - x0, y1 - y0);
      scissor[0] = x0, scissor[1] = y0, scissor[2] = x1, scissor[3] = y1;
    }
    if (tex != bound) {
      glBindTexture(GL_TEXTURE_2D, tex);
      bound = tex;
      SetBlend(tex < premultiplied_.size() && premultiplied_[tex] != 0);
    }
    // The last argument is a byte offset into the bound index buffer, not a pointer: an
    // indexOffset of 300 starts at byte 1200.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(cmd.indexOffset) * sizeof(uint32_t)));
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
