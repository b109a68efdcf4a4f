// Quality scaling of a 24-bit colour plane with an 8-bit mask. A reduction averages, for every
// result pixel, the source pixels within one result pixel of its centre with Gaussian weights,
// then sharpens mildly; an enlargement (either side growing) resamples with a cubic kernel.
// Fully transparent pixels lend no colour; the world outside the source counts as transparent.
#pragma once

#include "imaging/ScalingFilter.h"

#include <vector>

class PicScale : public ScalingFilter {
public:
    // Taps outside the source that share one weight index.
    struct Run {
        int32_t index;
        int64_t count;
    };
    // The source pixels that feed one result column or row: source indices first .. first +
    // taps - 1, of which those before skip lie before the source and those from inside on after it.
    // Weight indices are kept one by one for the taps inside the source (weights[0] is the first
    // of them) and counted by index for the taps before it, after it and outside it altogether,
    // so a window far wider than the source costs what its distinct weights cost.
    struct Tap {
        int32_t first;
        int32_t skip;
        int32_t inside;
        int32_t taps;
        const int32_t* weights;
        const Run* before;
        int32_t beforeRuns;
        const Run* after;
        int32_t afterRuns;
        const Run* outside;
        int32_t outsideRuns;
    };
    // One result index of the cubic path: source index and the weights (in 1/4096) of the
    // source pixels index - 1 .. index + 2.
    struct CubicTap {
        int32_t index, w0, w1, w2, w3;
    };

    // A negative sharpness counts as 0.
    explicit PicScale(double sharpness = 5.0);

    // Scale answers 0, or 1 when the cubic path could not run (a source narrower than 2 pixels,
    // or no memory).

    // 65535 e^(-n / 1024) for n up to 10,645, then 1: 21,293 entries, built once.
    static const int32_t* ExpTable();
    static std::vector<CubicTap> CubicTaps(int source, int result);
    // The sharpening's centre and neighbour factors (in 1/65536) for a factor.
    static void SharpeningConstants(double factor, int& centre, int& neighbour);

    const std::vector<Tap>& ColumnTaps() const { return m_columnTaps; }
    const std::vector<Tap>& RowTaps() const { return m_rowTaps; }

protected:
    // Sharpens a reduced plane in place: 3 bytes per pixel for colour, 1 for a mask plane; with
    // maskRows the colour plane of a masked result.
    virtual void Sharpen(uint8_t** rows, int bytesPerPixel, uint8_t** maskRows);
    int GetTargetWidth() const { return m_targetWidth; }
    int GetTargetHeight() const { return m_targetHeight; }

private:
    int NeedDestSize(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        int hotX, int hotY, int origWidth, int origHeight, int& bits, int& width, int& height, int& withData,
        int& withMask) override;
    int Calculate(BITMAPINFOHEADER* colour, uint8_t** colourRows, BITMAPINFOHEADER* mask, uint8_t** maskRows,
        BITMAPINFOHEADER* resultColour, uint8_t** resultColourRows, BITMAPINFOHEADER* resultMask,
        uint8_t** resultMaskRows) override;
    int SetNewHotspot(int hotX, int hotY, int& newHotX, int& newHotY) override;
    bool BuildAxis(int source, int target, double factor, int hot, std::vector<Tap>& taps,
        std::vector<int32_t>& weights, std::vector<Run>& runs, int32_t& resultHot);
    // False when aborted.
    bool Reduce(uint8_t** colourRows, uint8_t** maskRows, uint8_t** resultColourRows, uint8_t** resultMaskRows);
    // Both sides through the cubic kernel, into the result planes that exist; false when it
    // cannot run or was aborted.
    bool Enlarge(uint8_t** colourRows, uint8_t** maskRows, uint8_t** resultColourRows, uint8_t** resultMaskRows);

    std::vector<Tap> m_columnTaps;
    std::vector<Tap> m_rowTaps;
    double m_sharpness;
    int32_t m_resultHotX = 0;
    int32_t m_resultHotY = 0;
    std::vector<int32_t> m_columnWeights;
    std::vector<int32_t> m_rowWeights;
    std::vector<Run> m_columnRuns;
    std::vector<Run> m_rowRuns;
};
