// The OpenGL device's states and drawing: states are kept as the original device holds them
// and turned into GL state, the generated program and bindings at the next draw; vertices go
// through streamed buffers.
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

GLenum GlAddress(std::uint32_t a) {
    switch (a) {
        case kAddressMirror:
            return GL_MIRRORED_REPEAT;
        case kAddressClamp:
            return GL_CLAMP_TO_EDGE;
        case kAddressBorder:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

}  // namespace

// ---- States ------------------------------------------------------------------------------------

Result GlDevice::SetRenderState(RenderState state, std::uint32_t value) {
    if (!created_ || std::uint32_t(state) >= renderStates_.size()) return Result::InvalidCall;
    renderStates_[std::uint32_t(state)] = value;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
    if (!created_ || sampler >= kStageCount) return Result::InvalidCall;
    SamplerValues& v = samplerValues_[sampler];
    switch (state) {
        case SamplerState::AddressU:
            v.addressU = value;
            break;
        case SamplerState::AddressV:
            v.addressV = value;
            break;
        case SamplerState::MagFilter:
            v.mag = value;
            break;
        case SamplerState::MinFilter:
            v.min = value;
            break;
        case SamplerState::MipFilter:
            v.mip = value;
            break;
        case SamplerState::MaxAnisotropy:
            v.maxAnisotropy = value;
            break;
        default:
            return Result::InvalidCall;
    }
    v.dirty = true;
    return Result::Ok;
}

Result GlDevice::SetTextureStageState(std::uint32_t stage, StageState state, std::uint32_t value) {
    if (!created_ || stage >= kStageCount || std::uint32_t(state) >= 32) return Result::InvalidCall;
    stageStates_[stage][std::uint32_t(state)] = value;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetTexture(std::uint32_t stage, TextureId texture) {
    if (!created_ || stage >= kStageCount) return Result::InvalidCall;
    if (texture != TextureId::None && !FindTexture(texture)) return Result::InvalidCall;
    stageTextures_[stage] = texture;
    stateDirty_ = true;
    return Result::Ok;
}

Result GlDevice::SetTransform(TransformType type, const Matrix& matrix) {
    if (!created_) return Result::InvalidCall;
    std::uint32_t t = std::uint32_t(type);
    if (t >= std::uint32_t(TransformType::Texture0) &&
        t < std::uint32_t(TransformType::Texture0) + kStageCount)
        textureMatrices_[t - std::uint32_t(TransformType::Texture0)] = matrix;
    else if (type == TransformType::World)
        world_ = matrix;
    else if (type == TransformType::View)
        view_ = matrix;
    else if (type == TransformType::Projection)
        projection_ = matrix;
    else
        return Result::InvalidCall;
    stateDirty_ = true;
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

// ---- Drawing -----------------------------------------------------------------------------------

void GlDevice::ApplyDrawState() {
    BindDrawTarget();
    Surface* rt = FindSurface(renderTarget_);
    auto rs = [&](RenderState s) { return renderStates_[std::uint32_t(s)]; };

    for (int i = 0; i < kStageCount; ++i) {
        SamplerValues& v = samplerValues_[i];
        if (!v.dirty) continue;
        GLuint sampler = samplers_[i];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(v.addressU)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(v.addressV)));
        bool linearMin = v.min == std::uint32_t(TextureFilter::Linear) ||
                         v.min == std::uint32_t(TextureFilter::Anisotropic);
        bool linearMag = v.mag == std::uint32_t(TextureFilter::Linear) ||
                         v.mag == std::uint32_t(TextureFilter::Anisotropic);
        GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
        if (v.mip == std::uint32_t(TextureFilter::Point))
            min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (v.mip >= std::uint32_t(TextureFilter::Linear))
            min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        if (maxAnisotropy_ > 1.0f) {
            float a = v.min == std::uint32_t(TextureFilter::Anisotropic)
                          ? std::clamp(float(std::max(1u, v.maxAnisotropy)), 1.0f, maxAnisotropy_)
                          : 1.0f;
            glSamplerParameterf(sampler, kMaxAnisotropy, a);
        }
        v.dirty = false;
    }
    if (!stateDirty_) return;

    // Clipping: the viewport, cut by the scissor rectangle while the scissor test is on.
    Rect clip = {std::int32_t(viewport_.x), std::int32_t(viewport_.y),
                 std::int32_t(viewport_.x + viewport_.width),
                 std::int32_t(viewport_.y + viewport_.height)};
    if (rs(RenderState::ScissorTestEnable)) IntersectRect(clip, scissor_);
    if (!IntersectRect(clip, WholeRect(rt->desc))) clip = {0, 0, 0, 0};
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip.left, clip.top, std::max(0, clip.right - clip.left),
              std::max(0, clip.bottom - clip.top));

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        std::uint32_t op = rs(RenderState::BlendOp);
        glBlendEquation(op == kBlendOpSubtract      ? GL_FUNC_SUBTRACT
                        : op == kBlendOpRevSubtract ? GL_FUNC_REVERSE_SUBTRACT
                                                    : GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    bool keepAlpha = UnusedBits(rt->desc.format) != 0;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, keepAlpha ? GL_FALSE : GL_TRUE);

    if (rs(RenderState::ZEnable) && DepthForTarget()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
        glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }

    // Facing is judged on the target's rows (y down): clockwise there is front here.
    std::uint32_t cull = rs(RenderState::CullMode);
    if (cull == kCullCw || cull == kCullCcw) {
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(cull == kCullCw ? GL_FRONT : GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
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
    }
    key.specular = rs(RenderState::SpecularEnable) && (fvf_ & kFvfSpecular);
    const Program* program = GetProgram(programs_, key);
    if (!program) return;
    glUseProgram(program->name);
    glUniform2f(program->targetSize, float(rt->desc.width), float(rt->desc.height));
    std::uint32_t f = rs(RenderState::TextureFactor);
    glUniform4f(program->textureFactor, float((f >> 16) & 255) / 255.0f,
                float((f >> 8) & 255) / 255.0f, float(f & 255) / 255.0f, float(f >> 24) / 255.0f);
    glUniform1i(program->alphaRef, GLint(rs(RenderState::AlphaRef) & 255));
    glUniform1f(program->depthBias, FloatBits(rs(RenderState::DepthBias)));
    for (int i = 0; i < key.stageCount; ++i) {
        if (key.stages[i].transform && program->textureMatrix[i] >= 0)
            glUniformMatrix4fv(program->textureMatrix[i], 1, GL_TRUE, textureMatrices_[i].m);
        Texture* t = FindTexture(stageTextures_[i]);
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
        glBindSampler(GLuint(i), samplers_[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    stateDirty_ = false;
}

// Appends data to a streamed buffer and returns its offset; a full buffer starts a fresh store,
// at least as large as the data.
std::size_t GlDevice::Stream(GLuint buffer, std::size_t& cursor, const void* data,
                             std::size_t bytes) {
    bool index = buffer == indexBuffer_;
    GLenum target = index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    std::size_t& capacity = index ? indexCapacity_ : vertexCapacity_;
    glBindBuffer(target, buffer);
    cursor = (cursor + 63) & ~std::size_t(63);
    if (cursor + bytes > capacity) {
        capacity = std::max(capacity, bytes);
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
        cursor = 0;
    }
    glBufferSubData(target, GLintptr(cursor), GLsizeiptr(bytes), data);
    std::size_t at = cursor;
    cursor += bytes;
    return at;
}

void GlDevice::SetAttributes(std::size_t offset, std::uint32_t stride) {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    auto at = [&](std::size_t o) { return reinterpret_cast<const void*>(offset + o); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0));
    std::size_t o = 16;
    if (fvf_ & kFvfDiffuse) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);
    }
    if (fvf_ & kFvfSpecular) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(o));
        o += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 0, 0, 0, 0);
    }
    std::uint32_t sets = (fvf_ >> 8) & 0xF;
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
}

bool GlDevice::PrepareDraw(std::uint32_t stride) {
    if (!created_ || declaration_ != VertexDeclId::None) return false;
    std::uint32_t size = VertexSizeOf(fvf_);
    if (!size || stride < size) return false;
    ApplyDrawState();
    return !stateDirty_;
}

Result GlDevice::DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                 const void* vertices, std::uint32_t stride) {
    DriverScope driver;
    std::uint32_t count = VertexCountOf(type, primitiveCount);
    if (!created_ || !vertices || count == 0 || primitiveCount == 0) return Result::InvalidCall;
    if (!PrepareDraw(stride)) return Result::InvalidCall;
    std::size_t offset =
        Stream(vertexBuffer_, vertexCursor_, vertices, std::size_t(count) * stride);
    SetAttributes(offset, stride);
    glDrawArrays(GlPrimitive(type), 0, GLsizei(count));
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
    if (!PrepareDraw(stride)) return Result::InvalidCall;
    std::size_t vertexBytes = std::size_t(minIndex + vertexCount) * stride;
    std::size_t offset = Stream(vertexBuffer_, vertexCursor_, vertices, vertexBytes);
    SetAttributes(offset, stride);
    std::size_t indexOffset = Stream(indexBuffer_, indexCursor_, indices, std::size_t(count) * 2);
    glDrawElements(GlPrimitive(type), GLsizei(count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(indexOffset));
    return Result::Ok;
}

}  // namespace platform::gpu::gl
