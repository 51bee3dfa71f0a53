#pragma once

#include <cstdint>
#include <optional>

// Where the main window's controls go for a given outer window size: three
// columns of label and combo box, the reply area across them, and four
// buttons along the bottom. All arithmetic is in 16-bit integers with
// divisions that truncate toward zero, as the window has always done.
struct ControlPlace
{
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;

    friend bool operator==(const ControlPlace &, const ControlPlace &) = default;
};

struct MainLayoutInput
{
    int16_t windowWidth = 0; // outer size: frame and caption bar included
    int16_t windowHeight = 0;
    int16_t labelHeight = 0; // of Label1; the three labels share one font and height
    int16_t hostHeight = 0;
    int16_t userHeight = 0;
    int16_t memoHeight = 0;
};

struct MainLayout
{
    ControlPlace Label1, Label2, Label3;
    ControlPlace CBHost, CBUser, CBMemo;
    ControlPlace BExit, BOptions, BAbout, BFinger;
    ControlPlace EMemo;
};

// Empty below 30 pixels of height or 20 of width: the controls then stay put.
// Above, zero or negative sizes are returned as computed.
std::optional<MainLayout> computeMainLayout(const MainLayoutInput &input);
