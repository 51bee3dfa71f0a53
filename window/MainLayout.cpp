/*
 * Computes the places of the main window's controls from its outer size and four control heights,
 * without touching a widget.
 */
#include "window/MainLayout.h"

namespace {

int16_t i16(int value)
{
    return int16_t(value);
}

} // namespace

std::optional<MainLayout> computeMainLayout(const MainLayoutInput &in)
{
    const int16_t W = in.windowWidth;
    const int16_t H = in.windowHeight;
    const int16_t L = in.labelHeight;
    if (H < 30 || W < 20)
        return std::nullopt;

    // The columns leave four gaps of 10, the buttons five: W = 640 gives cw = 200, with left edges
    // at 10, 220 and 430, and bw = 590 / 4 = 147.
    const int16_t cw = i16((W - 40) / 3);
    const int16_t u = i16(H / 30);
    const int16_t bw = i16((W - 50) / 4);
    const int16_t t = i16(H - 3 * u - 10 - L);

    MainLayout out;
    out.Label1 = {10, 0, cw, L};
    out.Label2 = {i16(cw + 20), 0, cw, L};
    out.Label3 = {i16(2 * cw + 30), 0, cw, L};
    out.CBHost = {10, L, cw, in.hostHeight};
    out.CBUser = {i16(cw + 20), L, cw, in.userHeight};
    out.CBMemo = {i16(2 * cw + 30), L, cw, in.memoHeight};
    const int16_t buttonHeight = i16(2 * u);
    out.BExit = {10, t, bw, buttonHeight};
    out.BOptions = {i16(bw + 20), t, bw, buttonHeight};
    out.BAbout = {i16(2 * bw + 30), t, bw, buttonHeight};
    out.BFinger = {i16(3 * bw + 40), t, bw, buttonHeight};
    out.EMemo = {10, i16(2 * u + L + in.hostHeight), i16(3 * cw + 20),
        i16(H - 6 * u - 10 - 2 * L - in.userHeight)};
    return out;
}
