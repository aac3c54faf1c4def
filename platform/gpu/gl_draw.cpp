// The OpenGL device's states and drawing. States are kept as Direct3D 9 holds them;
// a draw resolves them into what GL needs (target, clip, blend, depth, cull, the generated
// program and its uniforms, textures and samplers) and joins the pending run when that state
// and its list primitive are the same as the run's, so draws split only by state changes that
// alter nothing make one GL draw. A run goes to GL when another state comes, and before any
// operation that reads or changes what the run draws with or into. Only what differs from what
// GL holds is sent; vertices stream into a buffer that is written only where no earlier draw
// reads, so the driver never waits for drawing before taking them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu/gl_device.h"

namespace platform::gpu::gl {

namespace {

GLenum GlPrimitive(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList:
            return GL_POINTS;
        case PrimitiveType::LineList:
            return GL_LINES;
        case PrimitiveType::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::TriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

GLenum GlBlend(std::uint32_t b) {
    switch (b) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha:
            return GL_DST_ALPHA;
        case kBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor:
            return GL_DST_COLOR;
        case kBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum GlCompare(std::uint32_t c) {
    switch (c) {
        case kCmpNever:
            return GL_NEVER;
        case kCmpLess:
            return GL_LESS;
        case kCmpEqual:
            return GL_EQUAL;
        case kCmpLessEqual:
            return GL_LEQUAL;
        case kCmpGreater:
            return GL_GREATER;
        case kCmpNotEqual:
            return GL_NOTEQUAL;
        case kCmpGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

}  // namespace

// ---- States ------------------------------------------------------------------------------------

// A setter marks the draw state for resolving again only when a value really changes.
Result GlDevice::SetRenderState(RenderState state, std::uint32_t value) {
    if (!created_ || std::uint32_t(state) >= renderStates_.size()) return Result::InvalidCall;
    std::uint32_t& held = renderStates_[std::uint32_t(state)];
    if (held != value) {
        held = value;
        stateDirty_ = true;
    }
    return Result::Ok;
}

Result GlDevice::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
    if (!created_ || sampler >= kStageCount) return Result::InvalidCall;
    SamplerValues& v = samplerValues_[sampler];
    std::uint32_t* field = nullptr;
    switch (state) {
        case SamplerState::AddressU:
            field = &v.addressU;
            break;
        case SamplerState::AddressV:
            field = &v.addressV;
            break;
        case SamplerState::MagFilter:
            field = &v.mag;
            break;
        case SamplerState::MinFilter:
            field = &v.min;
            break;
        case SamplerState::MipFilter:
            field = &v.mip;
            break;
        case SamplerState::MaxAnisotropy:
            field = &v.maxAnisotropy;
            break;
        default:
            return Result::InvalidCall;
    }
    if (*field != value) {
        *field = value;
        stateDirty_ = true;
    }
    return Result::Ok;
}

Result GlDevice::SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value) {
    if (!created_ || stage >= kStageCount || std::uint32_t(state) >= 32) return Result::InvalidCall;
    std::uint32_t& held = stageStates_[stage][std::uint32_t(state)];
    if (held != value) {
        held = value;
        stateDirty_ = true;
    }
    return Result::Ok;
}

Result GlDevice::SetTexture(std::uint32_t stage, TextureId texture) {
    if (!created_ || stage >= kStageCount) return Result::InvalidCall;
    if (texture != TextureId::None && !FindTexture(texture)) return Result::InvalidCall;
    if (stageTextures_[stage] != texture) {
        stageTextures_[stage] = texture;
        stateDirty_ = true;
    }
    return Result::Ok;
}

Result GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    if (!created_) return Result::InvalidCall;
    std::uint32_t t = std::uint32_t(type);
    if (t >= std::uint32_t(TransformType::Texture0) &&
        t < std::uint32_t(TransformType::Texture0) + kStageCount) {
        textureMatrices_[t - std::uint32_t(TransformType::Texture0)] = matrix;
        stateDirty_ = true;
    } else if (type == TransformType::World) {
        world_ = matrix;  // pre-transformed vertices: no draw reads the other transforms
    } else if (type == TransformType::View) {
        view_ = matrix;
    } else if (type == TransformType::Projection) {
        projection_ = matrix;
    } else {
        return Result::InvalidCall;
    }
    return Result::Ok;
}

Result GlDevice::SetViewport(const Viewport& viewport) {
    if (!created_) return Result::InvalidCall;
    Surface* rt = FindSurface(renderTarget_);
    if (viewport.width == 0 || viewport.height == 0 ||
        std::uint64_t(viewport.x) + viewport.width > rt->desc.width ||
        std::uint64_t(viewport.y) + viewport.height > rt->desc.height)
        return Result::InvalidCall;
    viewport_ = viewport;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetScissorRect(const Rect& rect) {
    if (!created_) return Result::InvalidCall;
    scissor_ = rect;
    stateDirty_ = true;
    return Result::Ok;
}

// ---- Resolving the draw state ------------------------------------------------------------------

bool DrawState::operator==(const DrawState& other) const {
    static_assert(sizeof(DrawState) == sizeof(Program*) + 23 * 4 + 2 * kStageCount * 4 +
                                           kStageCount * sizeof(Matrix) + 4,
                  "no padding inside the draw state");
    return std::memcmp(this, &other, sizeof *this) == 0;
}

namespace {

// Sampling parameters packed into one word: wrap codes in bits 0-3, the minifying filter in
// bits 4-6, magnifying linear in bit 7, the anisotropy in bits 8-15, bit 31 always set (0 means
// the stage samples nothing). They are set on the texture object itself: with Mesa a change of
// texture under a bound sampler object costs far more than under the texture's own parameters.
std::uint32_t SamplingKeyOf(const SamplerValues& v, float maxAnisotropy) {
    auto wrap = [](std::uint32_t a) -> std::uint32_t {
        switch (a) {
            case kAddressMirror:
                return 1;
            case kAddressClamp:
                return 2;
            case kAddressBorder:
                return 3;
            default:
                return 0;
        }
    };
    bool linearMin = v.min == std::uint32_t(TextureFilter::Linear) ||
                     v.min == std::uint32_t(TextureFilter::Anisotropic);
    bool linearMag = v.mag == std::uint32_t(TextureFilter::Linear) ||
                     v.mag == std::uint32_t(TextureFilter::Anisotropic);
    std::uint32_t min = linearMin ? 1 : 0;  // 0 nearest, 1 linear
    if (v.mip == std::uint32_t(TextureFilter::Point))
        min += 2;  // 2, 3: nearest mipmap
    else if (v.mip >= std::uint32_t(TextureFilter::Linear))
        min += 4;  // 4, 5: linear mipmap
    std::uint32_t anisotropy = 1;
    if (maxAnisotropy > 1.0f && v.min == std::uint32_t(TextureFilter::Anisotropic))
        anisotropy = std::uint32_t(
            std::clamp(float(std::min(255u, std::max(1u, v.maxAnisotropy))), 1.0f, maxAnisotropy));
    return 0x80000000u | wrap(v.addressU) | wrap(v.addressV) << 2 | min << 4 |
           (linearMag ? 0x80u : 0u) | anisotropy << 8;
}

// Sets a texture's sampling parameters from a key; the texture is bound on the active unit.
void SetSampling(std::uint32_t key, bool anisotropic) {
    static constexpr GLenum kWrap[4] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                        GL_CLAMP_TO_BORDER};
    static constexpr GLenum kMin[6] = {GL_NEAREST,
                                       GL_LINEAR,
                                       GL_NEAREST_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_NEAREST,
                                       GL_NEAREST_MIPMAP_LINEAR,
                                       GL_LINEAR_MIPMAP_LINEAR};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(kWrap[key & 3]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(kWrap[(key >> 2) & 3]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(kMin[(key >> 4) & 7]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, key & 0x80 ? GL_LINEAR : GL_NEAREST);
    if (anisotropic) glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, float((key >> 8) & 255));
}

}  // namespace

// Everything a draw needs of GL from the device's states; false when no program can be made.
bool GlDevice::ResolveDrawState(DrawState& out) {
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    Surface* rt = FindSurface(renderTarget_);
    auto rs = [&](RenderState s) { return renderStates_[std::uint32_t(s)]; };

    Surface* ds = DepthForTarget();
    out.targetTexture = rt->texture;
    out.targetLevel = GLint(rt->level);
    out.depthBuffer = ds ? ds->renderbuffer : 0;
    out.targetWidth = std::int32_t(rt->desc.width);
    out.targetHeight = std::int32_t(rt->desc.height);

    // Clipping: the viewport, cut by the scissor rectangle while the scissor test is on.
    Rect clip = {std::int32_t(viewport_.x), std::int32_t(viewport_.y),
                 std::int32_t(viewport_.x + viewport_.width),
                 std::int32_t(viewport_.y + viewport_.height)};
    if (rs(RenderState::ScissorTestEnable)) IntersectRect(clip, scissor_);
    if (!IntersectRect(clip, WholeRect(rt->desc))) clip = {0, 0, 0, 0};
    out.clip = clip;

    if (rs(RenderState::AlphaBlendEnable)) {
        out.blend = 1;
        out.srcBlend = GlBlend(rs(RenderState::SrcBlend));
        out.destBlend = GlBlend(rs(RenderState::DestBlend));
        std::uint32_t op = rs(RenderState::BlendOp);
        out.blendEquation = op == kBlendOpSubtract      ? GL_FUNC_SUBTRACT
                            : op == kBlendOpRevSubtract ? GL_FUNC_REVERSE_SUBTRACT
                                                        : GL_FUNC_ADD;
    }
    out.writeAlpha = UnusedBits(rt->desc.format) == 0;

    if (rs(RenderState::ZEnable) && ds) {
        out.depthTest = 1;
        out.depthFunc = GlCompare(rs(RenderState::ZFunc));
        out.depthWrite = rs(RenderState::ZWriteEnable) ? 1 : 0;
    }

    // Facing is judged on the target's rows (y down): clockwise there is front here.
    std::uint32_t cull = rs(RenderState::CullMode);
    if (cull == kCullCw || cull == kCullCcw) {
        out.cull = 1;
        out.cullFace = cull == kCullCw ? GL_FRONT : GL_BACK;
    }

    ProgramKey key;
    for (int i = 0; i < kStageCount; ++i) {
        const auto& st = stageStates_[i];
        std::uint32_t colorOp = st[std::uint32_t(StageState::ColorOp)];
        if (colorOp == kOpDisable) break;
        StageKey& k = key.stages[i];
        k.colorOp = std::uint8_t(colorOp);
        k.colorArg1 = std::uint8_t(st[std::uint32_t(StageState::ColorArg1)]);
        k.colorArg2 = std::uint8_t(st[std::uint32_t(StageState::ColorArg2)]);
        k.alphaOp = std::uint8_t(st[std::uint32_t(StageState::AlphaOp)]);
        k.alphaArg1 = std::uint8_t(st[std::uint32_t(StageState::AlphaArg1)]);
        k.alphaArg2 = std::uint8_t(st[std::uint32_t(StageState::AlphaArg2)]);
        std::uint32_t set = st[std::uint32_t(StageState::TexCoordIndex)] & 0xFFFF;
        std::uint32_t sets = (fvf_ >> 8) & 0xF;
        k.texCoordSet = std::uint8_t(set < sets ? set : 0xFF);
        std::uint32_t flags = st[std::uint32_t(StageState::TextureTransformFlags)];
        k.transform = std::uint8_t((flags & 0x7) | (flags & kTextureTransformProjected ? 0x80 : 0));
        k.hasTexture = stageTextures_[i] != TextureId::None;
        key.stageCount = std::uint8_t(i + 1);
    }
    key.flat = rs(RenderState::ShadeMode) == kShadeFlat;
    if (rs(RenderState::AlphaTestEnable)) {
        std::uint32_t func = rs(RenderState::AlphaFunc);
        key.alphaFunc = std::uint8_t(func >= kCmpNever && func <= kCmpAlways ? func : kCmpAlways);
        out.alphaRef = GLint(rs(RenderState::AlphaRef) & 255);
    }
    key.specular = rs(RenderState::SpecularEnable) && (fvf_ & kFvfSpecular);
    std::uint64_t builds = programs_.builds;
    Program* program = GetProgram(programs_, key);
    if (programs_.builds != builds) applied_.program = nullptr;  // a build leaves its own in use
    if (!program) return false;
    out.program = program;
    out.textureFactor = rs(RenderState::TextureFactor);
    out.depthBias = rs(RenderState::DepthBias);
    for (int i = 0; i < key.stageCount; ++i) {
        if (key.stages[i].transform && program->textureMatrix[i] >= 0) {
            out.transforms |= 1u << i;
            out.textureMatrices[i] = textureMatrices_[i];
        }
        if (!StageSamples(key.stages[i])) continue;
        Texture* t = FindTexture(stageTextures_[i]);
        out.textures[i] = t ? t->name : 0;
        out.sampling[i] = SamplingKeyOf(samplerValues_[i], maxAnisotropy_);
    }
    return true;
}

// Resolves the current state when a setter changed something; false when it cannot be drawn.
// A state that resolves as before keeps its version, so the pending run stays joinable.
bool GlDevice::CurrentDrawState() {
    if (!stateDirty_) return true;
    DrawState next;
    if (!ResolveDrawState(next)) return false;
    if (!(next == current_)) {
        current_ = next;
        ++stateVersion_;
    }
    stateDirty_ = false;
    return true;
}

// ---- Sending states ----------------------------------------------------------------------------

void GlDevice::ForgetApplied() {
    applied_.valid = false;
    applied_.program = nullptr;
    applied_.textures.fill(kUnknownName);
    applied_.activeUnit = -1;
}

// A texture was bound on the active unit outside the draw states.
void GlDevice::ForgetBoundTexture() {
    if (applied_.activeUnit < 0)
        applied_.textures.fill(kUnknownName);
    else
        applied_.textures[std::size_t(applied_.activeUnit)] = kUnknownName;
}

// GL unbinds a deleted object, and may hand its name out again.
void GlDevice::ForgetDeleted(GLuint texture, GLuint renderbuffer) {
    for (GLuint& t : applied_.textures)
        if (texture && t == texture) t = kUnknownName;
    if (texture) textureSampling_.erase(texture);
    if ((texture && applied_.state.targetTexture == texture) ||
        (renderbuffer && applied_.state.depthBuffer == renderbuffer))
        applied_.valid = false;
}

void GlDevice::DeleteTexture(GLuint& name) {
    if (!name) return;
    ForgetDeleted(name, 0);
    glDeleteTextures(1, &name);
    name = 0;
}

void GlDevice::BindTarget(GLuint texture, GLint level, GLuint depth, std::int32_t width,
                          std::int32_t height) {
    AppliedState& a = applied_;
    if (a.valid && a.state.targetTexture == texture && a.state.targetLevel == level &&
        a.state.depthBuffer == depth && a.state.targetWidth == width &&
        a.state.targetHeight == height)
        return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                           level);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    a.state.targetTexture = texture;
    a.state.targetLevel = level;
    a.state.depthBuffer = depth;
    a.state.targetWidth = width;
    a.state.targetHeight = height;
}

// The current render target with the depth buffer that covers it, for clears.
void GlDevice::BindCurrentTarget() {
    Surface* rt = FindSurface(renderTarget_);
    Surface* ds = DepthForTarget();
    bool valid = applied_.valid;
    BindTarget(rt->texture, GLint(rt->level), ds ? ds->renderbuffer : 0,
               std::int32_t(rt->desc.width), std::int32_t(rt->desc.height));
    applied_.valid = valid;
}

void GlDevice::SendUniforms(Program& program, const DrawState& s) {
    ProgramUniforms& u = program.sent;
    if (!u.known || u.targetWidth != s.targetWidth || u.targetHeight != s.targetHeight)
        glUniform2f(program.targetSize, float(s.targetWidth), float(s.targetHeight));
    if (!u.known || u.textureFactor != s.textureFactor) {
        std::uint32_t f = s.textureFactor;
        glUniform4f(program.textureFactor, float((f >> 16) & 255) / 255.0f,
                    float((f >> 8) & 255) / 255.0f, float(f & 255) / 255.0f,
                    float(f >> 24) / 255.0f);
    }
    if (!u.known || u.alphaRef != s.alphaRef) glUniform1i(program.alphaRef, s.alphaRef);
    if (!u.known || u.depthBias != s.depthBias)
        glUniform1f(program.depthBias, FloatBits(s.depthBias));
    for (int i = 0; i < kStageCount; ++i) {
        if (!(s.transforms & (1u << i))) continue;
        bool known = u.matricesKnown & (1u << i);
        if (known &&
            std::memcmp(u.textureMatrix[i].m, s.textureMatrices[i].m, sizeof(Matrix::m)) == 0)
            continue;
        glUniformMatrix4fv(program.textureMatrix[i], 1, GL_TRUE, s.textureMatrices[i].m);
        u.textureMatrix[i] = s.textureMatrices[i];
        u.matricesKnown = std::uint8_t(u.matricesKnown | (1u << i));
    }
    u.known = true;
    u.targetWidth = s.targetWidth;
    u.targetHeight = s.targetHeight;
    u.textureFactor = s.textureFactor;
    u.alphaRef = s.alphaRef;
    u.depthBias = s.depthBias;
}

// Sends what differs between a resolved state and what GL holds. A texture's sampling
// parameters are its own: one texture sampled by two stages of one draw takes the later stage's.
void GlDevice::ApplyState(const DrawState& s) {
    AppliedState& a = applied_;
    const bool all = !a.valid;
    const DrawState& h = a.state;
    BindTarget(s.targetTexture, s.targetLevel, s.depthBuffer, s.targetWidth, s.targetHeight);
    if (all) glEnable(GL_SCISSOR_TEST);
    if (all || std::memcmp(&h.clip, &s.clip, sizeof s.clip) != 0)
        glScissor(s.clip.left, s.clip.top, std::max(0, s.clip.right - s.clip.left),
                  std::max(0, s.clip.bottom - s.clip.top));
    if (all || h.blend != s.blend) s.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    if (s.blend) {
        if (all || h.srcBlend != s.srcBlend || h.destBlend != s.destBlend)
            glBlendFunc(s.srcBlend, s.destBlend);
        if (all || h.blendEquation != s.blendEquation) glBlendEquation(s.blendEquation);
    }
    if (all || h.writeAlpha != s.writeAlpha)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, s.writeAlpha ? GL_TRUE : GL_FALSE);
    if (all || h.depthTest != s.depthTest)
        s.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    if (s.depthTest) {
        if (all || h.depthFunc != s.depthFunc) glDepthFunc(s.depthFunc);
        if (all || h.depthWrite != s.depthWrite) glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (all || h.cull != s.cull) s.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    if (s.cull && (all || h.cullFace != s.cullFace)) glCullFace(s.cullFace);
    // Keep what was not sent as GL holds it: the blend and depth values are left alone while
    // their tests are off.
    DrawState held = s;
    if (!s.blend && !all) {
        held.srcBlend = h.srcBlend;
        held.destBlend = h.destBlend;
        held.blendEquation = h.blendEquation;
    }
    if (!s.depthTest && !all) {
        held.depthFunc = h.depthFunc;
        held.depthWrite = h.depthWrite;
    }
    if (!s.cull && !all) held.cullFace = h.cullFace;
    if (all) {
        // Values GL holds from before are unknown: make the ones not sent unlike any real value.
        if (!s.blend) held.srcBlend = held.destBlend = held.blendEquation = kUnknownName;
        if (!s.depthTest) held.depthFunc = held.depthWrite = kUnknownName;
        if (!s.cull) held.cullFace = kUnknownName;
    }
    a.state = held;
    a.valid = true;

    if (a.program != s.program) {
        glUseProgram(s.program->name);
        a.program = s.program;
    }
    SendUniforms(*s.program, s);
    for (int i = 0; i < kStageCount; ++i) {
        GLuint texture = s.textures[i];
        if (!texture) continue;
        bool bind = a.textures[i] != texture;
        auto known = textureSampling_.find(texture);
        bool sampling = known == textureSampling_.end() || known->second != s.sampling[i];
        if (!bind && !sampling) continue;
        if (a.activeUnit != i) {
            glActiveTexture(GLenum(GL_TEXTURE0 + i));
            a.activeUnit = i;
        }
        if (bind) {
            glBindTexture(GL_TEXTURE_2D, texture);
            a.textures[i] = texture;
        }
        if (sampling) {
            SetSampling(s.sampling[i], maxAnisotropy_ > 1.0f);
            textureSampling_[texture] = s.sampling[i];
        }
    }
}

void GlDevice::StartStream(StreamBuffer& b, GLenum target) {
    b = StreamBuffer{};
    b.target = target;
    glGenBuffers(kStreamSlots, b.names.data());
    for (int i = 0; i < kStreamSlots; ++i) {
        glBindBuffer(target, b.names[std::size_t(i)]);
        glBufferData(target, GLsizeiptr(kStreamBytes), nullptr, GL_STREAM_DRAW);
        b.capacity[std::size_t(i)] = kStreamBytes;
    }
}

void GlDevice::EndStream(StreamBuffer& b) {
    for (GLsync& fence : b.fences)
        if (fence) glDeleteSync(fence);
    glDeleteBuffers(kStreamSlots, b.names.data());
    b = StreamBuffer{};
}

// Copies data into the stream at a multiple of `unit`; returns the offset in the buffer now
// bound. Writing only where no draw reads lets the map skip waiting for drawing.
std::size_t GlDevice::Stream(StreamBuffer& b, const void* data, std::size_t bytes,
                             std::size_t unit) {
    std::size_t at = (b.cursor + unit - 1) / unit * unit;
    std::size_t slot = std::size_t(b.slot);
    if (at + bytes > b.capacity[slot]) {
        b.fences[slot] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        slot = (slot + 1) % kStreamSlots;
        b.slot = int(slot);
        if (b.fences[slot]) {  // drawn long ago, as a rule: the wait returns at once
            glClientWaitSync(b.fences[slot], GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64(0));
            glDeleteSync(b.fences[slot]);
            b.fences[slot] = nullptr;
        }
        glBindBuffer(b.target, b.names[slot]);
        if (bytes > b.capacity[slot]) {
            glBufferData(b.target, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
            b.capacity[slot] = bytes;
        }
        if (&b == &vertexStream_) applied_.fvf = applied_.stride = 0;  // attributes name a buffer
        at = 0;
    } else {
        glBindBuffer(b.target, b.names[slot]);
    }
    void* to = glMapBufferRange(
        b.target, GLintptr(at), GLsizeiptr(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (to) {
        std::memcpy(to, data, bytes);
        glUnmapBuffer(b.target);
    } else {
        glBufferSubData(b.target, GLintptr(at), GLsizeiptr(bytes), data);
    }
    b.cursor = at + bytes;
    return at;
}

// Points the vertex attributes at the start of the vertex stream in a layout; draws then pick
// their vertices by index.
void GlDevice::SetAttributes(std::uint32_t fvf, std::uint32_t stride) {
    if (applied_.fvf == fvf && applied_.stride == stride) return;
    glBindBuffer(GL_ARRAY_BUFFER, vertexStream_.names[std::size_t(vertexStream_.slot)]);
    auto at = [&](std::size_t o) { return reinterpret_cast<const void*>(o); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0));
    std::size_t o = 16;
    if (fvf & kFvfDiffuse) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (fvf & kFvfSpecular) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 0, 0, 0, 0);
    }
    std::uint32_t sets = (fvf >> 8) & 0xF;
    for (std::uint32_t set = 0; set < 2; ++set) {
        if (set < sets) {
            glEnableVertexAttribArray(3 + set);
            glVertexAttribPointer(3 + set, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(o));
            o += 8;
        } else {
            glDisableVertexAttribArray(3 + set);
            glVertexAttrib4f(3 + set, 0, 0, 0, 1);
        }
    }
    applied_.fvf = fvf;
    applied_.stride = stride;
}

// ---- Drawing -----------------------------------------------------------------------------------

// Gives the pending run to GL.
void GlDevice::IssuePending() {
    PendingDraw& p = pending_;
    if (!p.open) return;
    p.open = false;
    DriverScope driver;
    std::size_t offset =
        Stream(vertexStream_, p.vertices.data(), p.vertices.size(), std::size_t(p.stride));
    ApplyState(p.state);
    SetAttributes(p.fvf, p.stride);
    glDrawArrays(GlPrimitive(p.type), GLint(offset / p.stride), GLsizei(p.vertexCount));
    ++glDrawCalls_;
}

Result GlDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                 const void* vertices, std::uint32_t stride) {
    DriverScope driver;
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    if (!created_ || !vertices || count == 0 || primitiveCount == 0) return Result::InvalidCall;
    if (declaration_ != VertexDeclId::None) return Result::InvalidCall;
    std::uint32_t size = VertexSizeOf(fvf_);
    if (!size || stride < size) return Result::InvalidCall;
    if (!CurrentDrawState()) return Result::InvalidCall;
    // Lists join the pending run (each primitive stands alone in a list); strips and fans make
    // runs of their own.
    bool list = type == PrimitiveType::PointList || type == PrimitiveType::LineList ||
                type == PrimitiveType::TriangleList;
    std::size_t bytes = std::size_t(count) * stride;
    PendingDraw& p = pending_;
    bool join = p.open && p.joinable && list && p.type == type && p.fvf == fvf_ &&
                p.stride == stride && p.stateVersion == stateVersion_ &&
                p.vertices.size() + bytes <= kStreamBytes / 4;
    if (!join) {
        IssuePending();
        p.open = true;
        p.joinable = list;
        p.type = type;
        p.fvf = fvf_;
        p.stride = stride;
        p.vertexCount = 0;
        p.stateVersion = stateVersion_;
        p.state = current_;
        p.vertices.clear();
    }
    const auto* from = static_cast<const std::uint8_t*>(vertices);
    p.vertices.insert(p.vertices.end(), from, from + bytes);
    p.vertexCount += count;
    return Result::Ok;
}

Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex,
                                        std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                        const void* indices, Format indexFormat,
                                        const void* vertices, std::uint32_t stride) {
    DriverScope driver;
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    if (!created_ || !vertices || !indices || count == 0 || primitiveCount == 0 ||
        indexFormat != Format::Index16 || vertexCount == 0)
        return Result::InvalidCall;
    const auto* index = static_cast<const std::uint16_t*>(indices);
    for (std::uint32_t i = 0; i < count; ++i)
        if (index[i] < minIndex || index[i] >= minIndex + vertexCount) return Result::InvalidCall;
    if (declaration_ != VertexDeclId::None) return Result::InvalidCall;
    std::uint32_t size = VertexSizeOf(fvf_);
    if (!size || stride < size) return Result::InvalidCall;
    if (!CurrentDrawState()) return Result::InvalidCall;
    IssuePending();
    std::size_t vertexBytes = std::size_t(minIndex + vertexCount) * stride;
    std::size_t offset = Stream(vertexStream_, vertices, vertexBytes, stride);
    std::size_t indexOffset = Stream(indexStream_, indices, std::size_t(count) * 2, 4);
    ApplyState(current_);
    SetAttributes(fvf_, stride);
    glDrawElementsBaseVertex(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexOffset), GLint(offset / stride));
    ++glDrawCalls_;
    return Result::Ok;
}

}  // namespace platform::gpu::gl
