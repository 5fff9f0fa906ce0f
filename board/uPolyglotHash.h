#pragma once

#include <array>
#include <cstdint>

// Zobrist keys laid out by the engine's piece codes so that the board's key is exactly the Polyglot key.

// The published Polyglot table: 768 piece keys, 4 castling keys, 8 en-passant file keys, the turn key.
extern const std::array<std::uint64_t, 781> Random64;

// The engine's piece code for each Polyglot piece kind (black pawn, white pawn, black knight, ...).
inline constexpr std::array<std::uint8_t, 12> PolyglotPieceOrder = {9, 1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6};

// Filled by InitPolyglotKeys, read-only afterwards.
extern std::uint64_t PieceKeys[16][64]; // rows 0, 7, 8, 15 are 0
extern std::uint64_t CastleKeys[16];    // CastleKeys[a ^ b] == CastleKeys[a] ^ CastleKeys[b]
extern std::uint64_t EPKeys[8];
extern std::uint64_t SideKey; // present when white is to move

void InitPolyglotKeys();
