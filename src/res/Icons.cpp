// Icon 128: a black note with its stem on a few staff lines, on a white card. Two images in
// the 16-colour palette of small icons on Windows (plus transparency); the
// desktop's larger sizes come from packaging/solvaret.svg, the same picture drawn to scale.
#include "res/Icons.h"

#include "res/resource.h"

namespace {

// clang-format off
// The 16 colours of the palette, and transparency; both images use the same table.
#define SOLVARET_ICON_PALETTE \
    "  c None", \
    ". c #000000", \
    "r c #800000", \
    "G c #008000", \
    "o c #808000", \
    "b c #000080", \
    "m c #800080", \
    "c c #008080", \
    "g c #808080", \
    "8 c #C0C0C0", \
    "R c #FF0000", \
    "L c #00FF00", \
    "y c #FFFF00", \
    "B c #0000FF", \
    "M c #FF00FF", \
    "C c #00FFFF", \
    "w c #FFFFFF"

const char* const kIcon32x32[] = {
    "32 32 17 1",
    SOLVARET_ICON_PALETTE,
    "                                ",
    "    888888888888888888888888    ",
    "  88wwwwwwwwwwwwwwwwwwwwwwww88  ",
    "  8wwwwwwwwwwwwwwwwwwwwwwwwww8  ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwggggggggggg.ggggggggggggww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwggggggggggg.ggggggggggggww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwww.wwwwwwwwwwwwww8 ",
    " 8wwwwwwwwww....wwwwwwwwwwwwww8 ",
    " 8wwgggggg......ggggggggggggww8 ",
    " 8wwwwwww.......wwwwwwwwwwwwww8 ",
    " 8wwwwwww.......wwwwwwwwwwwwww8 ",
    " 8wwwwwww......wwwwwwwwwwwwwww8 ",
    " 8wwgggggg....ggggggggggggggww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwggggggggggggggggggggggggww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    " 8wwwwwwwwwwwwwwwwwwwwwwwwwwww8 ",
    "  8wwwwwwwwwwwwwwwwwwwwwwwwww8  ",
    "  88wwwwwwwwwwwwwwwwwwwwwwww88  ",
    "    888888888888888888888888    ",
    "                                "
};

const char* const kIcon16x16[] = {
    "16 16 17 1",
    SOLVARET_ICON_PALETTE,
    " 88888888888888 ",
    "88wwwwwwwwwwww88",
    "8wwwwwww.wwwwww8",
    "8wwwwwww.wwwwww8",
    "8wgggggg.gggggw8",
    "8wwwwwww.wwwwww8",
    "8wwwwwww.wwwwww8",
    "8wgggggg.gggggw8",
    "8wwwwwww.wwwwww8",
    "8wwww....wwwwww8",
    "8wgg.....gggggw8",
    "8www....wwwwwww8",
    "8wwwwwwwwwwwwww8",
    "8wggggggggggggw8",
    "88wwwwwwwwwwww88",
    " 88888888888888 "
};
// clang-format on
#undef SOLVARET_ICON_PALETTE

const IconImage kImages[] = {{16, kIcon16x16}, {32, kIcon32x32}};
const IconResource kIcons[] = {{IDR_MAINFRAME, kImages}};

} // namespace

const std::span<const IconResource> g_icons = kIcons;
