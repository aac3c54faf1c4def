// Vector and matrix maths against values worked out by hand.
#include "graphics/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace matrix_test {
namespace {

// All elements are zero except m[0], m[5], m[10] and m[15].
Matrix4 Diagonal(float a, float b, float c, float d) {
    Matrix4 m{};
    m.m[0] = a;
    m.m[5] = b;
    m.m[10] = c;
    m.m[15] = d;
    return m;
}

// All 16 elements must agree within 1e-4, and a failure names the element index.
void ExpectMatrix(const Matrix4& got, const float (&want)[16]) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want[i], 1e-4f) << "element " << i;
}

TEST(Matrix, MultiplyAppliesTheLeftFirstAndMayWriteIntoAnArgument) {
    Matrix4 scale = Diagonal(2, 3, 4, 1);
    Matrix4 move;
    MatrixIdentity(&move);
    move.m[12] = 10;
    move.m[13] = 20;
    // The output is the first argument, so the product must be computed from its operands before
    // the result is stored. Scale then move gives the translation row (10, 20, 0).
    MatrixMultiply(&scale, &scale, &move);  // scale, then move
    ExpectMatrix(scale, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 0, 1});
    Vector3 p{1, 1, 1};
    // (1, 1, 1) scaled becomes (2, 3, 4), and the move then gives (12, 23, 4).
    Vector3Transform(&p, &p, &scale);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
    EXPECT_FLOAT_EQ(p.z, 4);
    // A normal transform ignores the translation row: x becomes 12 x 2 = 24.
    Vector3TransformNormal(&p, &p, &scale);
    EXPECT_FLOAT_EQ(p.x, 24);
    MatrixMultiply(nullptr, &scale, &move);  // nothing to write
}

TEST(Matrix, TransposeInPlace) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(i);
    // In place, each swapped pair must be read before either element is overwritten.
    MatrixTranspose(&m, &m);
    ExpectMatrix(m, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15});
}

TEST(Matrix, InverseStopsJustInsideItsThreshold) {
    Matrix4 out = Diagonal(9, 9, 9, 9);
    const Matrix4 singular = Diagonal(0, 1, 1, 1);
    // A zero pivot is refused and the output is not written.
    EXPECT_EQ(MatrixInverse(&out, &singular), -1);
    EXPECT_EQ(out.m[0], 9);  // untouched
    // A pivot of magnitude 1e-7 is inverted to -1e7, while 5e-8 is refused, so the threshold lies
    // between them.
    const Matrix4 tiny = Diagonal(-1.0e-7f, 1, 1, 1);
    ASSERT_EQ(MatrixInverse(&out, &tiny), 0);
    EXPECT_NEAR(out.m[0], -1.0e7f, 1.0f);
    const Matrix4 smaller = Diagonal(5.0e-8f, 1, 1, 1);
    EXPECT_EQ(MatrixInverse(&out, &smaller), -1);
    // A translation's inverse moves back.
    Matrix4 move;
    MatrixIdentity(&move);
    move.m[12] = 3;
    move.m[14] = -2;
    ASSERT_EQ(MatrixInverse(&out, &move), 0);
    ExpectMatrix(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 0, 2, 1});
}

TEST(Matrix, PerspectiveAndOrthoRefuseDegenerateInput) {
    Matrix4 out = Diagonal(7, 7, 7, 7);
    // Near equal to far is refused, and so are a zero field of view and a zero height; a near of 5
    // equal to a far of 5 is also refused.
    EXPECT_EQ(MatrixPerspective(&out, 1.0f, 10.0f, 10.0f, 1.0f), -1);
    EXPECT_EQ(MatrixPerspective(&out, 0.0f, 1.0f, 10.0f, 1.0f), -1);
    EXPECT_EQ(MatrixOrtho(&out, 0.0f, 1.0f, 10.0f, 1.0f), -1);
    EXPECT_EQ(MatrixOrtho(&out, 10.0f, 5.0f, 5.0f, 1.0f), -1);
    EXPECT_EQ(out.m[0], 7);
    // Field of view pi / 2: cot(pi / 4) = 1; near 1, far 3: q = 1.5, -q near = -1.5.
    ASSERT_EQ(MatrixPerspective(&out, 1.5707964f, 1.0f, 3.0f, 0.5f), 0);
    // x is scaled by cot times the aspect: 1 x 0.5 = 0.5.
    ExpectMatrix(out, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0});
    // Height 4, aspect 0.5 (width 8), near 1, far 3.
    ASSERT_EQ(MatrixOrtho(&out, 4.0f, 1.0f, 3.0f, 0.5f), 0);
    // 2 / 8 = 0.25, 2 / 4 = 0.5, 1 / (3 - 1) = 0.5, and -1 / (3 - 1) = -0.5.
    ExpectMatrix(out, {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1});
}

TEST(Matrix, ViewportMapsClipCornersToTargetCorners) {
    Matrix4 vp;
    // The centre (320, 240) and size 640 x 480 map x to 320 + 320x and y to 240 - 240y, which
    // flips y.
    MatrixViewport(&vp, 320, 240, 640, 480);
    Vector3 topLeft{-1, 1, 0};
    Vector3 bottomRight{1, -1, 0};
    Vector3Transform(&topLeft, &topLeft, &vp);
    Vector3Transform(&bottomRight, &bottomRight, &vp);
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 0);
    EXPECT_FLOAT_EQ(bottomRight.x, 640);
    EXPECT_FLOAT_EQ(bottomRight.y, 480);
}

TEST(Matrix, LookAtAlongZIsATranslation) {
    const Vector3 eye{320, 240, -415.692f};
    const Vector3 at{320, 240, -414.692f};
    const Vector3 up{0, 1, 0};
    Matrix4 view;
    MatrixLookAt(&view, &eye, &at, &up);
    // Looking one unit along +z leaves the rotation at identity, and the translation is the
    // negated eye.
    ExpectMatrix(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, -240, 415.692f, 1});
    // Looking along +x from the origin turns +x into +z.
    const Vector3 origin{0, 0, 0};
    const Vector3 east{1, 0, 0};
    MatrixLookAt(&view, &origin, &east, &up);
    Vector3 p{5, 0, 0};
    Vector3Transform(&p, &p, &view);
    EXPECT_NEAR(p.z, 5, 1e-5f);
    EXPECT_NEAR(p.x, 0, 1e-5f);
}

TEST(Vector, UnitDotAndNormalize) {
    Vector3 v;
    // (3, 0, 4) has length 5, so the unit vector is (0.6, 0, 0.8).
    Vector3Unit(&v, 3, 0, 4);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    // 1 x 4 + 2 x -5 + 3 x 6 = 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(Vector3Dot(&a, &b), 12);
}

}  // namespace
}  // namespace matrix_test
