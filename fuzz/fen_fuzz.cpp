// libFuzzer target: the FEN reader, then everything a position must survive once it is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/uChessBoard.h"
#include "board/uChessPerft.h"
#include "board/uChessTables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  InitChessTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  if (ASize > 512)
    return -1;
  TChessBoard board(true);
  const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
  if (!board.SetFEN(text))
    return 0;
  // Its own FEN text is taken again, and its move tree leaves the board as it was. (Castling rights
  // without their rook still read back differently, so the texts are not compared.)
  const std::string fen = board.GetFEN();
  TChessBoard again(true);
  if (!again.SetFEN(fen))
    __builtin_trap();
  const std::uint64_t hash = board.Hash();
  Perft(board, 2);
  if (board.GetFEN() != fen || board.Hash() != hash)
    __builtin_trap();
  return 0;
}
