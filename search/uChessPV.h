#pragma once

#include <cstdint>
#include <string>

#include "board/uChessBoard.h"
#include "search/uChessHashTable.h"
#include "search/uChessPlyData.h"

// One root move with the latest result of searching it. The move's own text is taken from the move
// table when the entry is made, at the start of a search, so it carries that search's castling form.
class TChessPV
{
public:
  TChessPV(std::uint16_t AMove, TChessBoard* ABoard, THashTable* AHash);

  // Rebuilds the line and the ponder move from the root ply record.
  void StorePV(const TChessPlyData& APlyData);
  std::string FailHighPV() const;
  // "bestmove <move>" and, when the line has a second move, " ponder <move>".
  std::string BestMoveStr() const;

  std::uint16_t Move() const { return fMove; }
  const std::string& MoveStr() const { return fMoveStr; }
  std::uint16_t PonderMove() const { return fPonderMove; }
  const std::string& PV() const { return fPV; }
  std::int32_t Score() const { return fScore; }
  void SetScore(std::int32_t AValue) { fScore = AValue; }
  int Depth() const { return fDepth; }
  void SetDepth(int AValue) { fDepth = AValue; }
  std::uint64_t Nodes() const { return fNodes; }
  void SetNodes(std::uint64_t AValue) { fNodes = AValue; }

private:
  std::int32_t fScore = 0;
  std::uint16_t fMove;
  int fDepth = 0;
  std::uint64_t fNodes = 0;
  THashTable* fHash;
  TChessBoard* fBoard;
  std::string fMoveStr;
  std::uint16_t fPonderMove = 0;
  std::string fPV;
};
