// What the two scalers share: the eight forms of Scale and the size rule, where a given side
// sets the factor and a side left at 0 follows the factor.
#pragma once

#include "imaging/PictureCalc.h"

class ScalingFilter : public PictureCalc {
public:
    // To width x height: (w, 0) keeps the proportions, (0, h) the width, (0, 0) the size.
    // -1 for a refused source, a negative size or a result too large.
    int Scale(PDibPicture* source, PDibPicture** result, int width, int height);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, int width, int height);
    int Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, int width,
        int height);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, int width, int height);
    // By a factor above 0 on both sides.
    int Scale(PDibPicture* source, PDibPicture** result, double factor);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, PDibPicture** result, double factor);
    int Scale(PDibPicture* source, BITMAPINFOHEADER** resultColour, BITMAPINFOHEADER** resultMask, double factor);
    int Scale(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask, BITMAPINFOHEADER** resultColour,
        BITMAPINFOHEADER** resultMask, double factor);

protected:
    // Takes the source size from the colour header (the mask's without colour) and settles the
    // width, then the height. False for a colour plane not of 24 bits or a size too large.
    bool SettleSizes(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask);
    // A target of 0 becomes floor(source x factor + 0.5), at least 1; a given one sets the
    // factor to target / source.
    static bool Settle(int source, int& target, double& factor);

    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    int32_t m_sourceWidth = 0;
    int32_t m_sourceHeight = 0;
    double m_factor = 1.0;
    // The factor as the width left it, before the height was settled.
    double m_columnFactor = 1.0;

private:
    bool SetSize(int width, int height);
    bool SetFactor(double factor);
};
