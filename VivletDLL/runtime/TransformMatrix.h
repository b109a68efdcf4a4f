// A 2-D affine transform of positions: (x, y) maps to (a·x + b·y + c, d·x + e·y + f). A pure
// translation moves by whole pixels. A product matrix follows its two factors: when either
// changes, CheckChanged recomputes it. Change bits tell observers what changed; the changed
// callbacks run deferred.
#pragma once

#include "mfc/CString.h"

struct CPoint32;
class CallBackSerializer;

class TransformMatrix {
public:
    // A translation by (x, y), with change bits 1.
    TransformMatrix(int x, int y);
    // A rotation by angle degrees.
    explicit TransformMatrix(double angle);
    TransformMatrix(double a, double b, double c, double d, double e, double f);
    // The product left · right: right is applied first. Neither factor is owned.
    TransformMatrix(TransformMatrix* left, TransformMatrix* right);
    virtual ~TransformMatrix();
    TransformMatrix(const TransformMatrix&) = delete;
    TransformMatrix& operator=(const TransformMatrix&) = delete;

    virtual void Reinit(double angle, int bits);
    // Changes (and reports) only when (x, y) differs from the present offsets; the bounds are
    // not applied here.
    virtual void Reinit(int x, int y, int bits);
    virtual void Reinit(double a, double b, double c, double d, double e, double f, int bits);
    void Reinit(TransformMatrix* left, TransformMatrix* right, int bits);

    void SetName(const char* name) { m_name = name; }
    const char* GetName() const { return m_name; }
    bool IsNamed(const char* name) const;

    // Takes effect at the next translation test.
    void SetBounds(int minX, int minY, int maxX, int maxY);
    void GetFactors(TransformMatrix*& left, TransformMatrix*& right) const;
    // Cuts every factor link to m in the factor tree below this matrix (before m is deleted).
    void RemoveReferences(TransformMatrix* m);

    // Factor trees are walked at most this deep; a product that is, through its factors, a
    // factor of itself is walked once and then taken as it stands.
    static constexpr int kMaxFactorDepth = 64;

    // Made pending when bit 0 changed (or, without a second callback, on any change).
    void SetChangedCallback(CallBackSerializer* callback) { m_callback = callback; }
    // Made pending when bit 1 changed.
    void SetChangedCallback2(CallBackSerializer* callback) { m_callback2 = callback; }

    // Brings a product up to date with its factors and makes the callbacks pending; returns the
    // change bits, which stay until ResetChanged.
    int CheckChanged();
    void ResetChanged() { m_changed = 0; }
    int GetChanged() const { return m_changed; }

    bool IsTranslation() const { return m_translation != 0; }
    int GetOffsetX() const { return m_x; }
    int GetOffsetY() const { return m_y; }

    void Apply(int& x, int& y) const;
    void Apply(long& x, long& y) const;
    void Apply(CPoint32& point) const;
    // The point through a matrix that may be null; a null matrix leaves it as it is.
    static void Apply(const TransformMatrix* matrix, CPoint32& point);
    // A singular matrix has no inverse: the point is left as it is.
    void ApplyInverse(int& x, int& y) const;

    // Whether any matrix was reinitialised since the last reset.
    static bool GlobalIsChanged();
    static void GlobalResetChanged();

private:
    struct Bounds {
        int minX, minY, maxX, maxY;
    };

    void ComputeProduct();
    void TranslationTest();
    int CheckChanged(int depth);
    void RemoveReferences(TransformMatrix* m, int depth);
    // False (and logged once) when this product is already being walked or lies too deep.
    bool EnterWalk(int depth);

    CString m_name;
    TransformMatrix* m_left = nullptr;
    TransformMatrix* m_right = nullptr;
    double m_a = 1, m_b = 0, m_c = 0, m_d = 0, m_e = 1, m_f = 0;
    int m_changed = 0;
    int m_translation = 1;
    int m_x = 0;
    int m_y = 0;
    CallBackSerializer* m_callback = nullptr;
    CallBackSerializer* m_callback2 = nullptr;
    Bounds* m_bounds = nullptr;
    bool m_walking = false;
    bool m_loopReported = false;
};

// Destroys a non-null matrix.
void DeleteTransformMatrix(TransformMatrix* matrix);
