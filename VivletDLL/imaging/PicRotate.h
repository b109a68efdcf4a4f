// Rotation of a 24-bit picture with an optional mask by any angle in degrees (counter-clockwise
// on screen): whole quarter turns first, then the rest (-45..45 degrees) as three shears, each
// line moved by a fractional offset with two-tap interpolation that respects transparency.
#pragma once

#include "imaging/PictureCalc.h"

class PDibPicture;

// The result is the rotated box plus a margin, the picture centred in it and shifted by a
// fraction of a pixel so that the rotated hot spot falls on a pixel, which becomes the result's
// hot spot. The result always has colour and mask. One instance keeps its work picture between
// calls and is used by one thread at a time.
class PicRotate : public PictureCalc {
public:
    // One pixel of a shear line: blue, green, red, mask.
    struct Pixel {
        uint8_t b, g, r, m;
        bool operator==(const Pixel&) const = default;
    };

    PicRotate();
    ~PicRotate() override;
    PicRotate(const PicRotate&) = delete;
    PicRotate& operator=(const PicRotate&) = delete;

    // 0, or -1 for a source without 24-bit colour, a non-finite angle or a result too large.
    // A picture result that has colour and mask keeps its size when the rotation fits in it.
    int Rotate(PDibPicture* source, PDibPicture** result, double angle);
    int Rotate(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double angle);
    int Rotate(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, double angle);
    int Rotate(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, double angle);

    // Moves a line of n pixels by t (positive towards higher positions) into out, which takes
    // n + 1 pixels; answers how many it wrote and, in shift, where out[0] lands relative to in[0].
    // The world beyond the line is white and fully transparent.
    static int ShearLine(const Pixel* in, int n, double t, Pixel* out, int& shift);
    // Whether a width x height picture can be turned by the angle: its result and the work
    // picture the shears need are sizes a picture may have. The result's size comes back where
    // asked for.
    static bool CanTurn(int width, int height, double angle, int* resultWidth = nullptr, int* resultHeight = nullptr);

    int GetQuarterTurns() const { return m_quarterTurns; }
    double GetShearX() const { return m_shearX; }
    double GetShearY() const { return m_shearY; }
    const PDibPicture* GetWorkPicture() const { return m_work; }

private:
    int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height, int& withData,
        int& withMask) override;
    int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows) override;
    int SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY) override;
    bool SetAngle(double angle);
    void Plan(int w, int h, int& width, int& height, int& workWidth, int& workHeight);
    bool PrepareWork(int width, int height);
    void TurnIntoWork(uint8_t** colourRows, uint8_t** maskRows, int width, int height);

    double m_angle = 0;
    int32_t m_hotShiftX = 0;
    int32_t m_hotShiftY = 0;
    double m_hotFractionX = 0;
    double m_hotFractionY = 0;
    int32_t m_quarterTurns = 0;
    double m_shearX = 0;
    double m_shearY = 0;
    int32_t m_spreadX = 0;
    int32_t m_spreadY = 0;
    int32_t m_turnedWidth = 0;
    int32_t m_turnedHeight = 0;
    int32_t m_placeX = 0;
    int32_t m_placeY = 0;
    PDibPicture* m_work = nullptr;
    int32_t m_keepWidth = 0;
    int32_t m_keepHeight = 0;
    int32_t m_workWidth = 0;
    int32_t m_workHeight = 0;
};
