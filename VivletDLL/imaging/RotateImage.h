// A second rotation engine, outside the filter protocol: a true-colour bitmap with an optional
// grayscale mask, cropped to its visible part and turned about its hot spot, every result pixel
// mapped back into the source and averaged over a 6 x 6 neighbourhood with Gaussian weights.
// Whole quarter turns are cropped and turned exactly. Also the front end for PDibPictures, and
// the mirroring of a bitmap in place.
#pragma once

#include "win32/Gdi.h"

#include <cstdint>
#include <vector>

class PDibPicture;
class Project;

class RotateImage {
public:
    RotateImage();
    virtual ~RotateImage();
    RotateImage(const RotateImage&) = delete;
    RotateImage& operator=(const RotateImage&) = delete;

    // 0; -3 colour not 24-bit, -1 mask of another size, -2 mask not 8 bits deep, each shown in a
    // message box. A failed call forgets the image. The visible box is the whole picture without
    // a mask, else the box of mask values below the tolerance.
    int SetImage(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask);
    // Takes effect at the next SetImage.
    void SetMaskTolerance(int tolerance) { m_maskTolerance = tolerance; }
    void SetQuality(int quality) { m_quality = quality; }

    // Rotates by degrees about (hotX, hotY), which come back as the result's hot spot. 0; -4
    // without an image; -5 for a quality other than 0, -1 for a non-finite angle and
    // kResultTooLarge for a result beyond the size a picture may have, kHotspotTooFar for a hot
    // spot that, turned with the picture, lies beyond what an int holds, all leaving the
    // arguments as they were. The result always has a mask.
    static constexpr int kResultTooLarge = -6;
    static constexpr int kHotspotTooFar = -7;
    int Rotate(double degrees, int& hotX, int& hotY, BITMAPINFOHEADER*& resultColour, BITMAPINFOHEADER*& resultMask);
    // The visible box turned by the nearest whole quarter turn, without resampling.
    int RotateSimple(double degrees, int& hotX, int& hotY, BITMAPINFOHEADER*& resultColour,
        BITMAPINFOHEADER*& resultMask);

    // 64 x 64 blocks of 6 x 6 weights: block (fy, fx) for a sample point fy/64 and fx/64 of a
    // pixel above and right of a source pixel, tap (tx, ty) for source offsets -2..3.
    static int32_t Weight(int fy, int fx, int ty, int tx);

protected:
    // Makes the result planes (negative sizes count as 0) and points the result row tables at
    // them: here two new DIBs, white and fully transparent, which the caller owns once handed out.
    virtual void CreateResult(int width, int height);

    uint8_t** m_resultColourRows = nullptr;
    uint8_t** m_resultMaskRows = nullptr;
    BITMAPINFOHEADER* m_resultColour = nullptr;
    BITMAPINFOHEADER* m_resultMask = nullptr;
    int32_t m_resultWidth = 0;
    int32_t m_resultHeight = 0;

private:
    void Clear();
    void FindVisibleBox();
    void Resample(double radians, int& hotX, int& hotY);

    int32_t m_hasMask = 0;
    BITMAPINFOHEADER* m_colour = nullptr;
    BITMAPINFOHEADER* m_mask = nullptr;
    std::vector<uint8_t*> m_colourRows;
    std::vector<uint8_t*> m_maskRows;
    std::vector<uint8_t*> m_ownResultRows[2];
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_left = 0;
    int32_t m_lowRow = 0;
    int32_t m_right = 0;
    int32_t m_highRow = 0;
    int32_t m_maskTolerance = 245;
    int32_t m_quality = 0;
};

// The front end for pictures: their planes and hot spot in, the result as a PDibPicture with the
// rotated hot spot.
class RotatePDibPic : public RotateImage {
public:
    explicit RotatePDibPic(Project* project) : m_project(project) {}
    ~RotatePDibPic() override;

    // Remembers the picture's hot spot and takes its planes.
    int SetImage(PDibPicture* picture);
    void SetHotspot(PDibPicture* picture);
    // Into the result picture, created when null, else re-initialised; answers Rotate's code.
    int Rotate(double degrees, PDibPicture*& result);

protected:
    void CreateResult(int width, int height) override;

private:
    Project* m_project;
    PDibPicture** m_result = nullptr;
    int32_t m_hotX = 0;
    int32_t m_hotY = 0;
};

// Mirrors a 24- or 8-bit bitmap and its mask (may be null) left to right in place; other depths
// stay as they are.
class MirrorImage {
public:
    MirrorImage(BITMAPINFOHEADER* colour, BITMAPINFOHEADER* mask);
};
