// Vector and matrix maths, in single-precision floats.
#include "graphics/matrix.h"

#include <cmath>
#include <cstring>

#include "graphics/screen.h"

namespace {

// Screen height over width of the configured mode, for a negative aspect.
float ConfiguredAspect() {
    // The configured mode's height over its width; a 640 x 480 mode gives 0.75.
    int width = 0;
    int height = 0;
    QueryGraphModeSize(&width, &height);
    return static_cast<float>(height) / static_cast<float>(width);
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The 3 x 3 minor of m without row r and column c, expanded in full.
float Minor(const float* m, int r, int c) {
    // Collects the nine entries that remain, row by row, then expands them along their first row.
    float e[9];
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j) {
            if (j == c) continue;
            e[n++] = m[i * 4 + j];
        }
    }
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) +
           e[2] * (e[3] * e[7] - e[4] * e[6]);
}

}  // namespace

int MatrixIdentity(Matrix4* out) {
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
    return 0;
}

int MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    // A null `out` returns 0 and does nothing.
    if (!out) return 0;
    // The product goes into a local first, so `out` may be `a` or `b`. With row vectors, v x (a x
    // b) applies `a` first.
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a->m[i * 4 + k] * b->m[k * 4 + j];
            result.m[i * 4 + j] = sum;
        }
    }
    *out = result;
    return 0;
}

int MatrixTranspose(Matrix4* out, const Matrix4* m) {
    // A local result allows `out` to be `m` itself.
    Matrix4 result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) result.m[i * 4 + j] = m->m[j * 4 + i];
    *out = result;
    return 0;
}

int MatrixInverse(Matrix4* out, const Matrix4* m) {
    // inverse(i, j) = cofactor(j, i) / det, with det expanded along the first row.
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float cofactor = ((c & 1) ? -1.0f : 1.0f) * Minor(m->m, 0, c);
        det += m->m[c] * cofactor;
    }
    // A near-singular matrix gives -1 and leaves `out` unchanged.
    if (det > -1.0e-7f && det < 1.0e-7f) return -1;
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Taking the minor at (j, i) transposes the cofactors into the adjugate.
            const float cofactor = (((i + j) & 1) ? -1.0f : 1.0f) * Minor(m->m, j, i);
            result.m[i * 4 + j] = cofactor / det;
        }
    }
    *out = result;
    return 0;
}

// Row-vector form: m[11] = 1 copies view z into w. With q = far / (far - near), depth is 0 at the
// near plane and 1 at the far one; for near 1 and far 101, q = 1.01 and z = 101 gives (102.01 -
// 1.01) / 101 = 1.
int MatrixPerspective(Matrix4* out, float fieldOfView, float nearZ, float farZ, float aspect) {
    if (aspect < 0.0f) aspect = ConfiguredAspect();
    const float s = std::sin(fieldOfView * 0.5f);
    const float c = std::cos(fieldOfView * 0.5f);
    // Refuses equal planes and a field of view near zero, which would divide by s.
    if (std::fabs(farZ - nearZ) < 1.0e-4f || std::fabs(s) < 1.0e-4f) return -1;
    Matrix4 result{};
    const float q = farZ / (farZ - nearZ);
    // At a 90-degree field of view c / s is 1, so a 640 x 480 screen gives m[0] = 0.75.
    result.m[0] = aspect * c / s;
    result.m[5] = c / s;
    result.m[10] = q;
    result.m[11] = 1.0f;
    result.m[14] = -q * nearZ;
    *out = result;
    return 0;
}

int MatrixOrtho(Matrix4* out, float height, float nearZ, float farZ, float aspect) {
    if (aspect < 0.0f) aspect = ConfiguredAspect();
    // A height of 0 would divide by zero twice below.
    if (std::fabs(nearZ - farZ) < 1.0e-4f || height == 0.0f) return -1;
    Matrix4 result{};
    // The visible width is height / aspect, so x is scaled by 2 over that width.
    result.m[0] = 2.0f / (height / aspect);
    result.m[5] = 2.0f / height;
    result.m[10] = 1.0f / (farZ - nearZ);
    // Maps z to (z - near) / (far - near): 0 at the near plane, 1 at the far plane.
    result.m[14] = nearZ / (nearZ - farZ);
    result.m[15] = 1.0f;
    *out = result;
    return 0;
}

int MatrixViewport(Matrix4* out, float centreX, float centreY, float width, float height) {
    Matrix4 result{};
    result.m[0] = width * 0.5f;
    // Negative so that +1 in y lands above the centre on screen; with width 640 and centre 320, x
    // = 1 maps to 640.
    result.m[5] = -height * 0.5f;
    result.m[10] = 1.0f;
    result.m[12] = centreX;
    result.m[13] = centreY;
    result.m[14] = 0.0f;
    result.m[15] = 1.0f;
    *out = result;
    return 0;
}

int MatrixLookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up) {
    // z points from the eye to the target, x = up x z, and y = z x x. The axes are normalised only
    // after the crosses, which keeps them perpendicular.
    Vector3 z{target->x - eye->x, target->y - eye->y, target->z - eye->z};
    Vector3 x = Cross(*up, z);
    Vector3 y = Cross(z, x);
    Vector3Normalize(&x, &x);
    Vector3Normalize(&y, &y);
    Vector3Normalize(&z, &z);
    Matrix4 result{};
    // The axes are stored as columns, so v x M gives the dot products with x, y and z. The
    // translation row moves the eye to the origin.
    result.m[0] = x.x;
    result.m[1] = y.x;
    result.m[2] = z.x;
    result.m[4] = x.y;
    result.m[5] = y.y;
    result.m[6] = z.y;
    result.m[8] = x.z;
    result.m[9] = y.z;
    result.m[10] = z.z;
    result.m[12] = -Vector3Dot(&x, eye);
    result.m[13] = -Vector3Dot(&y, eye);
    result.m[14] = -Vector3Dot(&z, eye);
    result.m[15] = 1.0f;
    *out = result;
    return 0;
}

int Vector3Transform(Vector3* out, const Vector3* v, const Matrix4* m) {
    const float* e = m->m;
    // Treats v as a point with w = 1; there is no divide by w.
    const Vector3 r{v->x * e[0] + v->y * e[4] + v->z * e[8] + e[12],
                    v->x * e[1] + v->y * e[5] + v->z * e[9] + e[13],
                    v->x * e[2] + v->y * e[6] + v->z * e[10] + e[14]};
    *out = r;
    return 0;
}

int Vector3TransformNormal(Vector3* out, const Vector3* v, const Matrix4* m) {
    const float* e = m->m;
    // Drops the translation row, for directions.
    const Vector3 r{v->x * e[0] + v->y * e[4] + v->z * e[8],
                    v->x * e[1] + v->y * e[5] + v->z * e[9],
                    v->x * e[2] + v->y * e[6] + v->z * e[10]};
    *out = r;
    return 0;
}

int Vector3Normalize(Vector3* out, const Vector3* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    const Vector3 r{v->x / length, v->y / length, v->z / length};
    *out = r;
    return 0;
}

Vector3* Vector3Unit(Vector3* out, float x, float y, float z) {
    // Returns `out` so the call can be used inside an expression.
    const Vector3 v{x, y, z};
    Vector3Normalize(out, &v);
    return out;
}

float Vector3Dot(const Vector3* a, const Vector3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
