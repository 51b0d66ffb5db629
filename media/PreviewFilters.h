#pragma once
// Plane operations of the preview filters: bilinear scaling, line averaging and bar filling of
// planar YUV 4:2:0 frames (format 8). Reads stay inside the source planes: the last column and row
// interpolate with themselves.
#include <cstdint>

class CImageBuffer;

// Scales a source plane (sw x sh, stride ss) onto a target plane (tw x th, stride ts), the corners
// on the corners: target column x samples source position x (sw - 1) / (tw - 1), rows likewise,
// with 14-bit weights, horizontally then vertically, each step rounded. A target width or height of
// 1 samples the first column or row.
void ScalePlaneBilinear(const std::uint8_t* source, int sw, int sh, int ss, std::uint8_t* target, int tw, int th,
                        int ts);
// The Y plane of the source into the rectangle (x, y, w, h) of the target's Y plane, and both
// chroma planes at half sizes and offsets. Both frames format 8.
void ScaleYuv420Frame(const CImageBuffer& source, CImageBuffer& target, int x, int y, int w, int h);
// Every target row but the last is the average (a + b) >> 1 of source rows r and r + 1; the last
// row is copied.
void AverageLinePairs(const std::uint8_t* source, std::uint8_t* target, int width, int height, int stride);
void AverageLinesYuv420(const CImageBuffer& source, CImageBuffer& target);
// Fills top rows, bottom rows, then the left and right columns of every row with one value.
void FillBorderBars(std::uint8_t* plane, int width, int height, int stride, int top, int left, int right,
                    int bottom, std::uint8_t value);
// The four bars of a format 8 frame: luma 0, chroma 128 (chroma bars at half sizes).
void FillYuv420Bars(CImageBuffer& frame, int top, int left, int right, int bottom);
