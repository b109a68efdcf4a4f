/*
 * Keeps six affine factors and the whole-pixel offsets derived from them, and maps points forward
 * and back. Reinit stores new factors and reports the change through m_changed and a flag shared
 * by all matrices. A product holds only pointers to its factors, so after a factor changes it is
 * stale until CheckChanged walks the tree, recomputes it and makes callbacks pending. The bits
 * stay until ResetChanged, so reset a factor only after the products using it have been checked.
 */
#include "runtime/TransformMatrix.h"

#include "imaging/CPoint32.h"
#include "imaging/SpriteChanges.h"

#include "runtime/CallBackSerializer.h"

#include "TraceLogStd.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

std::atomic<bool> g_anyChanged{false};

// Truncation toward zero that stays defined for values no int can hold.
int Truncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

constexpr double kRadiansPerDegree = 0.017453292519943295;

} // namespace

// Starting one off the wanted offsets makes Reinit find a difference, so even a matrix built at
// (0, 0) begins with change bit 1.
TransformMatrix::TransformMatrix(int x, int y) : m_x(x - 1), m_y(y - 1)
{
    TransformMatrix::Reinit(x, y, 1);
}

TransformMatrix::TransformMatrix(double angle)
{
    TransformMatrix::Reinit(angle, 1);
}

TransformMatrix::TransformMatrix(double a, double b, double c, double d, double e, double f)
{
    TransformMatrix::Reinit(a, b, c, d, e, f, 1);
}

TransformMatrix::TransformMatrix(TransformMatrix* left, TransformMatrix* right)
{
    Reinit(left, right, 1);
}

TransformMatrix::~TransformMatrix()
{
    // Only the bounds are owned; factors and callbacks are left alone.
    delete m_bounds;
}

void TransformMatrix::Reinit(int x, int y, int bits)
{
    m_a = m_e = 1;
    m_b = m_d = 0;
    m_c = x;
    m_f = y;
    m_left = m_right = nullptr;
    m_translation = 1;
    SpriteChanges::Note();
    if (x != m_x || y != m_y) {
        m_changed |= bits;
        g_anyChanged = true;
    }
    m_x = x;
    m_y = y;
}

void TransformMatrix::Reinit(double angle, int bits)
{
    double r = angle * kRadiansPerDegree;
    m_a = std::cos(r);
    m_b = -std::sin(r);
    m_d = std::sin(r);
    m_e = std::cos(r);
    m_c = m_f = 0;
    m_left = m_right = nullptr;
    m_changed |= bits;
    g_anyChanged = true;
    TranslationTest();
}

void TransformMatrix::Reinit(double a, double b, double c, double d, double e, double f, int bits)
{
    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    m_e = e;
    m_f = f;
    m_left = m_right = nullptr;
    m_changed |= bits;
    g_anyChanged = true;
    TranslationTest();
}

void TransformMatrix::Reinit(TransformMatrix* left, TransformMatrix* right, int bits)
{
    m_left = left;
    m_right = right;
    ComputeProduct();
    m_changed |= bits;
    g_anyChanged = true;
}

void TransformMatrix::TranslationTest()
{
    // Every change of the factors ends here (a product's as well).
    SpriteChanges::Note();
    m_translation = m_a == 1.0 && m_b == 0.0 && m_d == 0.0 && m_e == 1.0;
    m_x = Truncate(m_c);
    m_y = Truncate(m_f);
    // Only m_x and m_y are clamped; m_c and m_f keep the full values for products and the general
    // path of Apply. With maxX 100, an m_c of 130.7 gives m_x 100.
    if (m_bounds) {
        if (m_x < m_bounds->minX)
            m_x = m_bounds->minX;
        if (m_x > m_bounds->maxX)
            m_x = m_bounds->maxX;
        if (m_y < m_bounds->minY)
            m_y = m_bounds->minY;
        if (m_y > m_bounds->maxY)
            m_y = m_bounds->maxY;
    }
}

void TransformMatrix::ComputeProduct()
{
    // A factor cut by RemoveReferences counts as the identity.
    struct Factor {
        double a, b, c, d, e, f;
        int translation;
    };
    auto factor = [](const TransformMatrix* m) {
        return m ? Factor{m->m_a, m->m_b, m->m_c, m->m_d, m->m_e, m->m_f, m->m_translation}
                 : Factor{1, 0, 0, 0, 1, 0, 1};
    };
    // Both factors are copied before a member is written, so the formulas read the old values even
    // when this matrix is its own factor.
    const Factor L = factor(m_left);
    const Factor R = factor(m_right);
    if (L.translation && R.translation) {
        m_a = m_e = 1;
        m_b = m_d = 0;
        m_c = R.c + L.c;
        m_f = R.f + L.f;
    } else {
        // With a 90 degree turn on the left and a move by (10, 0) on the right, c is about 0 and f
        // is 10: the move itself is turned.
        m_a = L.a * R.a + L.b * R.d;
        m_b = L.a * R.b + L.b * R.e;
        m_c = L.a * R.c + L.b * R.f + L.c;
        m_d = L.d * R.a + L.e * R.d;
        m_e = L.d * R.b + L.e * R.e;
        m_f = L.d * R.c + L.e * R.f + L.f;
    }
    TranslationTest();
}

bool TransformMatrix::IsNamed(const char* name) const
{
    return name && std::strcmp(m_name, name) == 0;
}

void TransformMatrix::SetBounds(int minX, int minY, int maxX, int maxY)
{
    if (!m_bounds)
        m_bounds = new Bounds;
    *m_bounds = Bounds{minX, minY, maxX, maxY};
    SpriteChanges::Note();
}

void TransformMatrix::GetFactors(TransformMatrix*& left, TransformMatrix*& right) const
{
    left = m_left;
    right = m_right;
}

// On true the caller must clear m_walking after its walk, or later walks would take this matrix
// for a loop. Depths 0 to 63 pass.
bool TransformMatrix::EnterWalk(int depth)
{
    if (!m_walking && depth < kMaxFactorDepth) {
        m_walking = true;
        return true;
    }
    if (!m_loopReported) {
        m_loopReported = true;
        TraceLog(9).Format(0, "TransformMatrix %s: %s", static_cast<const char*>(m_name),
            m_walking ? "the product is a factor of itself" : "the factors nest too deep");
    }
    return false;
}

void TransformMatrix::RemoveReferences(TransformMatrix* m)
{
    RemoveReferences(m, 0);
}

// Nothing is recomputed here. A product that loses both links keeps its last values, because
// CheckChanged then no longer calls ComputeProduct for it.
void TransformMatrix::RemoveReferences(TransformMatrix* m, int depth)
{
    if (m_left == m) {
        m_left = nullptr;
        SpriteChanges::Note();
    }
    if (m_right == m) {
        m_right = nullptr;
        SpriteChanges::Note();
    }
    // The links of this matrix itself are cut even where the walk goes no deeper.
    if ((!m_left && !m_right) || !EnterWalk(depth))
        return;
    if (m_left)
        m_left->RemoveReferences(m, depth + 1);
    if (m_right)
        m_right->RemoveReferences(m, depth + 1);
    m_walking = false;
}

int TransformMatrix::CheckChanged()
{
    return CheckChanged(0);
}

int TransformMatrix::CheckChanged(int depth)
{
    if ((m_left || m_right) && EnterWalk(depth)) {
        // Both sides are walked before either result is tested, so a change on the left does not
        // keep the right side from being updated.
        int leftBits = m_left ? m_left->CheckChanged(depth + 1) : 0;
        int rightBits = m_right ? m_right->CheckChanged(depth + 1) : 0;
        m_walking = false;
        if (leftBits || rightBits) {
            ComputeProduct();
            m_changed |= leftBits | rightBits;
        }
    }
    if (!m_changed)
        return 0;
    // With both callbacks set, bits of 1 wake the first, 2 the second, 3 both and 4 neither. The
    // bits persist, so each call before ResetChanged makes the callbacks pending again.
    if (m_callback && (!m_callback2 || (m_changed & 1)))
        m_callback->SetPending();
    if (m_callback2 && (m_changed & 2))
        m_callback2->SetPending();
    return m_changed;
}

void TransformMatrix::Apply(int& x, int& y) const
{
    if (m_translation) {
        // Adding as doubles avoids int overflow; a sum past the int range stops at INT_MAX or
        // INT_MIN.
        x = Truncate(static_cast<double>(x) + m_x);
        y = Truncate(static_cast<double>(y) + m_y);
        return;
    }
    double px = x, py = y;
    x = Truncate(m_a * px + m_b * py + m_c);
    y = Truncate(m_d * px + m_e * py + m_f);
}

void TransformMatrix::Apply(long& x, long& y) const
{
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    Apply(ix, iy);
    x = ix;
    y = iy;
}

void TransformMatrix::Apply(CPoint32& point) const
{
    int x = point.x, y = point.y;
    Apply(x, y);
    point.x = x;
    point.y = y;
}

void TransformMatrix::Apply(const TransformMatrix* matrix, CPoint32& point)
{
    if (matrix)
        matrix->Apply(point);
}

void TransformMatrix::ApplyInverse(int& x, int& y) const
{
    if (m_translation) {
        x = Truncate(static_cast<double>(x) - m_x);
        y = Truncate(static_cast<double>(y) - m_y);
        return;
    }
    double det = m_a * m_e - m_b * m_d;
    if (det == 0.0 || !std::isfinite(det))
        return;
    // The offset was added last, so it comes off first. Truncation loses fractions both ways: a 45
    // degree turn sends (1, 0) to (0, 0), and the inverse leaves it there.
    double dx = x - m_c, dy = y - m_f;
    x = Truncate((m_e * dx - m_b * dy) / det);
    y = Truncate((m_a * dy - m_d * dx) / det);
}

bool TransformMatrix::GlobalIsChanged()
{
    return g_anyChanged;
}

void TransformMatrix::GlobalResetChanged()
{
    // The m_changed bits of the matrices themselves are not touched.
    g_anyChanged = false;
}

void DeleteTransformMatrix(TransformMatrix* matrix)
{
    delete matrix;
}
