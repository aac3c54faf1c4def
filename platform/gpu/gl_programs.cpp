// Generated GLSL for the texture-stage pipeline: one program per combination of stage
// operations, arguments and coordinate sets, flat or smooth colours, alpha test and specular,
// compiled on first use and kept by key.
//
// Vertices arrive pre-transformed: (x, y) in target pixels with pixel centres on whole numbers,
// z in 0..1, rhw = 1/w. The vertex shader moves x and y by half a pixel onto GL's pixel centres
// (y less 1/256, for the tie rule of horizontal edges) and multiplies by w so that colours and
// coordinates are interpolated with perspective, as Direct3D 9 does. Each stage computes
// clamp(op(arg1, arg2)) for colour and alpha; the first stage's CURRENT is the diffuse colour; a
// stage without a texture reads TEXTURE as (0, 0, 0, 1). The alpha test compares the 8-bit alpha
// (rounded) with the reference as integers.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/debug_output.h"
#include "platform/gpu/gl_internal.h"

namespace platform::gpu::gl {

namespace {

std::string Stage(int s) {
    return std::to_string(s);
}

// A stage argument as a vec4 expression.
std::string ArgExpr(std::uint8_t arg, int stage) {
    std::string base;
    switch (arg & kArgSelectMask) {
        case kArgDiffuse:
            base = "diffuse";
            break;
        case kArgCurrent:
            base = "cur";
            break;
        case kArgTexture:
            base = "tex" + Stage(stage);
            break;
        case kArgTFactor:
            base = "uTextureFactor";
            break;
        case kArgSpecular:
            base = "specular";
            break;
        default:
            base = "cur";
            break;
    }
    if (arg & kArgAlphaReplicate) base = "vec4(" + base + ".a)";
    if (arg & kArgComplement) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// One operation on two operands of a component selection (".rgb" or ".a").
std::string OpExpr(std::uint8_t op, const std::string& a1, const std::string& a2,
                   const std::string& sel) {
    switch (op) {
        case kOpSelectArg1:
            return a1 + sel;
        case kOpSelectArg2:
            return a2 + sel;
        case kOpModulate:
            return a1 + sel + " * " + a2 + sel;
        case kOpModulate2x:
            return a1 + sel + " * " + a2 + sel + " * 2.0";
        case kOpModulate4x:
            return a1 + sel + " * " + a2 + sel + " * 4.0";
        case kOpAdd:
            return a1 + sel + " + " + a2 + sel;
        case kOpSubtract:
            return a1 + sel + " - " + a2 + sel;
        case kOpBlendDiffuseAlpha:
            return "mix(" + a2 + sel + ", " + a1 + sel + ", diffuse.a)";
        case kOpBlendCurrentAlpha:
            return "mix(" + a2 + sel + ", " + a1 + sel + ", cur.a)";
        default:  // operations the drawing path never sets behave as SELECTARG1
            return a1 + sel;
    }
}

bool UsesTexture(const StageKey& st) {
    auto uses = [](std::uint8_t op, std::uint8_t a1, std::uint8_t a2) {
        if (op == kOpDisable) return false;
        bool one = (a1 & kArgSelectMask) == kArgTexture;
        bool two = (a2 & kArgSelectMask) == kArgTexture;
        if (op == kOpSelectArg1) return one;
        if (op == kOpSelectArg2) return two;
        return one || two;
    };
    return uses(st.colorOp, st.colorArg1, st.colorArg2) ||
           uses(st.alphaOp, st.alphaArg1, st.alphaArg2);
}

bool Samples(const StageKey& st) {
    return st.hasTexture && UsesTexture(st);
}

const char* CompareOp(std::uint8_t func) {
    switch (func) {
        case kCmpNever:
            return "false";
        case kCmpLess:
            return "a < uAlphaRef";
        case kCmpEqual:
            return "a == uAlphaRef";
        case kCmpLessEqual:
            return "a <= uAlphaRef";
        case kCmpGreater:
            return "a > uAlphaRef";
        case kCmpNotEqual:
            return "a != uAlphaRef";
        case kCmpGreaterEqual:
            return "a >= uAlphaRef";
        default:
            return "true";
    }
}

GLuint Compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        WriteDebugOutput(std::string("GL shader compile failed: ") + log + "\n" + source);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ProgramKeyBytes ProgramKey::Bytes() const {
    static_assert(sizeof(StageKey) == 9, "a stage key is its bytes, without padding");
    ProgramKeyBytes bytes;
    std::memcpy(bytes.data(), stages.data(), sizeof(StageKey) * stages.size());
    std::size_t at = sizeof(StageKey) * stages.size();
    bytes[at] = stageCount;
    bytes[at + 1] = flat;
    bytes[at + 2] = alphaFunc;
    bytes[at + 3] = specular;
    return bytes;
}

// FNV-1a over the key's bytes.
std::size_t ProgramKeyHash::operator()(const ProgramKeyBytes& bytes) const {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return std::size_t(h);
}

bool StageSamples(const StageKey& stage) {
    return Samples(stage);
}

std::string VertexShaderSource(const ProgramKey& key) {
    const char* qualifier = key.flat ? "flat " : "";
    std::string s =
        "#version 330 core\n"
        "layout(location = 0) in vec4 aPosition;\n"
        "layout(location = 1) in vec4 aDiffuse;\n"
        "layout(location = 2) in vec4 aSpecular;\n"
        "layout(location = 3) in vec2 aTex0;\n"
        "layout(location = 4) in vec2 aTex1;\n"
        "uniform vec2 uTargetSize;\n"
        "uniform float uDepthBias;\n"
        "uniform mat4 uTextureMatrix[8];\n";
    s += std::string(qualifier) + "out vec4 vDiffuse;\n";
    s += std::string(qualifier) + "out vec4 vSpecular;\n";
    for (int i = 0; i < key.stageCount; ++i)
        if (Samples(key.stages[i])) s += "out vec2 vTex" + Stage(i) + ";\n";
    s += "void main() {\n"
         "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
         // Upper-left clip control: NDC y = +1 is row 0. llvmpipe breaks ties on horizontal
         // edges toward the lower row, Direct3D 9 toward the upper one: lifting every
         // vertex by one step of the rasteriser's 1/256-pixel grid puts a centre lying on a top
         // edge inside and one on a bottom edge outside, and moves nothing else.
         "    vec2 window = aPosition.xy + vec2(0.5, 0.5 - 1.0 / 256.0);\n"
         "    vec2 ndc = vec2(1.0, -1.0) * (window / uTargetSize * 2.0 - 1.0);\n"
         "    gl_Position = vec4(ndc, aPosition.z + uDepthBias, 1.0) * w;\n"
         "    vDiffuse = aDiffuse;\n"
         "    vSpecular = aSpecular;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        const StageKey& st = key.stages[i];
        if (!Samples(st)) continue;
        std::string in = st.texCoordSet == 0   ? "aTex0"
                         : st.texCoordSet == 1 ? "aTex1"
                                               : "vec2(0.0)";
        int count = st.transform & 0x7;
        if (count == 0) {
            s += "    vTex" + Stage(i) + " = " + in + ";\n";
        } else {
            // Two coordinates are padded to (u, v, 1, 0) before the row-vector transform.
            s += "    { vec4 t = vec4(" + in + ", 1.0, 0.0) * uTextureMatrix[" + Stage(i) + "];\n";
            if ((st.transform & 0x80) && count >= 2)
                s += "      vTex" + Stage(i) + " = t.xy / t[" + Stage(count - 1) + "]; }\n";
            else
                s += "      vTex" + Stage(i) + " = t.xy; }\n";
        }
    }
    s += "}\n";
    return s;
}

std::string FragmentShaderSource(const ProgramKey& key) {
    const char* qualifier = key.flat ? "flat " : "";
    std::string s = "#version 330 core\n";
    s += std::string(qualifier) + "in vec4 vDiffuse;\n";
    s += std::string(qualifier) + "in vec4 vSpecular;\n";
    s += "uniform vec4 uTextureFactor;\n"
         "uniform int uAlphaRef;\n"
         "out vec4 fragColor;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        if (!Samples(key.stages[i])) continue;
        s += "in vec2 vTex" + Stage(i) + ";\n";
        s += "uniform sampler2D uSampler" + Stage(i) + ";\n";
    }
    s += "void main() {\n"
         "    vec4 diffuse = vDiffuse;\n"
         "    vec4 specular = vSpecular;\n"
         "    vec4 cur = diffuse;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        const StageKey& st = key.stages[i];
        std::string n = Stage(i);
        if (UsesTexture(st)) {
            if (st.hasTexture)
                s += "    vec4 tex" + n + " = texture(uSampler" + n + ", vTex" + n + ");\n";
            else
                s += "    vec4 tex" + n + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
        std::string color =
            OpExpr(st.colorOp, ArgExpr(st.colorArg1, i), ArgExpr(st.colorArg2, i), ".rgb");
        std::string alpha = st.alphaOp == kOpDisable ? std::string("cur.a")
                                                     : OpExpr(st.alphaOp, ArgExpr(st.alphaArg1, i),
                                                              ArgExpr(st.alphaArg2, i), ".a");
        s += "    cur = clamp(vec4(" + color + ", " + alpha + "), 0.0, 1.0);\n";
    }
    if (key.specular) s += "    cur.rgb = min(cur.rgb + specular.rgb, vec3(1.0));\n";
    if (key.alphaFunc) {
        s += "    { int a = int(floor(cur.a * 255.0 + 0.5));\n";
        s += std::string("      if (!(") + CompareOp(key.alphaFunc) + ")) discard; }\n";
    }
    s += "    fragColor = cur;\n}\n";
    return s;
}

Program* GetProgram(ProgramCache& cache, const ProgramKey& key) {
    const ProgramKeyBytes bytes = key.Bytes();
    auto found = cache.programs.find(bytes);
    if (found != cache.programs.end()) return found->second.name ? &found->second : nullptr;

    DriverScope driver;
    Program& program = cache.programs[bytes];  // a failed build stays as name 0
    ++cache.builds;
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, fs);
    glLinkProgram(name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(name, sizeof log, nullptr, log);
        WriteDebugOutput(std::string("GL program link failed: ") + log + "\n");
        glDeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    program.targetSize = glGetUniformLocation(name, "uTargetSize");
    program.textureFactor = glGetUniformLocation(name, "uTextureFactor");
    program.alphaRef = glGetUniformLocation(name, "uAlphaRef");
    program.depthBias = glGetUniformLocation(name, "uDepthBias");
    glUseProgram(name);
    for (int i = 0; i < kStageCount; ++i) {
        char uniform[32];
        std::snprintf(uniform, sizeof uniform, "uTextureMatrix[%d]", i);
        program.textureMatrix[i] = glGetUniformLocation(name, uniform);
        std::snprintf(uniform, sizeof uniform, "uSampler%d", i);
        GLint sampler = glGetUniformLocation(name, uniform);
        if (sampler >= 0) glUniform1i(sampler, i);
    }
    return &program;
}

void ReleasePrograms(ProgramCache& cache) {
    for (auto& [bytes, program] : cache.programs)
        if (program.name) glDeleteProgram(program.name);
    cache.programs.clear();
}

}  // namespace platform::gpu::gl
