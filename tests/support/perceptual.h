// Colours as people see them, for the map's tests: sRGB to CIELAB (D65), the CIEDE2000
// distance between two colours, and the colours as simulated for the three common kinds
// of colour-vision deficiency (Machado, Oliveira and Fernandes 2009, full severity,
// applied to linear RGB).
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

namespace perceptual {

// Lightness l runs from 0 (black) to 100 (white); a goes from green to red and b from blue to
// yellow, both 0 for grey.
struct lab { double l, a, b; };

// The order is the index into the names below and the matrices in seen(); NVISIONS is their count.
enum vision { NORMAL, PROTAN, DEUTAN, TRITAN, NVISIONS };
inline const char *visionname(int v)
{
    static const char *const n[NVISIONS] = {"normal vision", "protanopia", "deuteranopia", "tritanopia"};
    return n[v];
}

inline double tolinear(int c)
{
    double v = c / 255.0;
    // Undoes the sRGB curve, which is a straight line near black: 10 takes the line and gives
    // about 0.003, 11 already takes the power.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline lab linear2lab(const double rgb[3])
{
    double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    // Each divisor is the sum of its row above (for y it is 1), so white gives 1, 1, 1 and comes
    // out as l 100 with a and b 0.
    double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// "rrggbb" as seen with the given vision.
inline lab seen(const std::string &hex, int v = NORMAL)
{
    // Bare hex digits only: a leading # stops strtol at once and the colour reads as black.
    long n = strtol(hex.c_str(), nullptr, 16);
    double rgb[3] = {tolinear((int)(n >> 16 & 255)), tolinear((int)(n >> 8 & 255)), tolinear((int)(n & 255))};
    static const double m[NVISIONS][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    double o[3];
    for (int i = 0; i < 3; i++) {
        o[i] = m[v][i][0] * rgb[0] + m[v][i][1] * rgb[1] + m[v][i][2] * rgb[2];
        // A simulated colour can leave the RGB range: pure green under PROTAN gives red 1.05 and
        // blue -0.05, cut to 1 and 0.
        o[i] = o[i] < 0 ? 0 : o[i] > 1 ? 1 : o[i];
    }
    return linear2lab(o);
}

// atan2 gives -180 to 180 degrees; this brings it to 0 up to 360, so -90 becomes 270.
inline double hueof(const lab &c) { return std::fmod(std::atan2(c.b, c.a) * 180 / M_PI + 360, 360); }
inline double chromaof(const lab &c) { return std::hypot(c.a, c.b); }
inline double huegap(double h1, double h2)
{
    double d = std::fabs(h1 - h2);
    // Goes the short way round the circle: 350 and 10 are 20 apart, not 340.
    return d > 180 ? 360 - d : d;
}

inline double ciede2000(const lab &p, const lab &q)
{
    const double rad = M_PI / 180;
    double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cb = (c1 + c2) / 2;
    // Stretches the a axis for dull colours, by up to half near grey and hardly at all for vivid
    // ones.
    double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
    double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    double h1 = c1p ? std::fmod(std::atan2(p.b, a1) / rad + 360, 360) : 0;
    double h2 = c2p ? std::fmod(std::atan2(q.b, a2) / rad + 360, 360) : 0;
    double dl = q.l - p.l, dc = c2p - c1p, dh = 0;
    // A grey has no hue, so the hue difference stays 0 if either colour is grey. Otherwise it is
    // wrapped but keeps its sign, which the rotation term needs: 350 to 10 is +20.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        else if (dh < -180) dh += 360;
    }
    double dH = 2 * std::sqrt(c1p * c2p) * std::sin(dh / 2 * rad);
    double lb = (p.l + q.l) / 2, cbp = (c1p + c2p) / 2, hb = h1 + h2;
    if (c1p * c2p != 0) {
        // The mean must lie on the short arc: 350 and 10 give 0, where a plain average gives 180.
        // With one grey, hb stays the sum, which is the other colour's hue.
        if (std::fabs(h1 - h2) <= 180) hb = (h1 + h2) / 2;
        else hb = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    double t = 1 - 0.17 * std::cos((hb - 30) * rad) + 0.24 * std::cos(2 * hb * rad) + 0.32 * std::cos((3 * hb + 6) * rad) -
               0.20 * std::cos((4 * hb - 63) * rad);
    double dth = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
    // Lightness differences count most around l 50, where sl is 1; at 0 or 100 it is about 1.75.
    double sl = 1 + 0.015 * std::pow(lb - 50, 2) / std::sqrt(20 + std::pow(lb - 50, 2));
    double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
    // Matters only for blues, around hue 275, where chroma and hue differences affect each other.
    double rt = -std::sin(2 * dth * rad) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) + rt * (dc / sc) * (dH / sh));
}

// The distance of two "rrggbb" colours as seen with a vision.
inline double distance(const std::string &x, const std::string &y, int v)
{
    return ciede2000(seen(x, v), seen(y, v));
}

} // namespace perceptual
