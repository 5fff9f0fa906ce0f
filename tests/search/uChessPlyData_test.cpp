/*
 * Checks the move picker of a ply record and the way it joins lines of play. A test sets HashMove
 * and GenerateMoveState, then calls GetNextMove until it answers 0 and compares the moves with the
 * lists of the board's own generators. The record works on the board and history it was given by
 * pointer, so the position must stay put while a sequence is drained. UpdatePV is tested apart, on
 * records linked by hand through Next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/uChessPlyData.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

// A board, its history and one ply record over them, as a search thread holds them.
struct TPicker
{
  // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value
  // expression, which a constructor does not allow.
  explicit TPicker(const char* fen) { EXPECT_TRUE(board.SetFEN(fen)) << fen; }

  // Every move the picker hands out for the state, until the first 0.
  std::vector<std::uint16_t> Drain(TGenerateMoveState state, std::uint16_t hashMove = 0)
  {
    // Both fields are set again before each drain, since the picker moves the state on as it works
    // and the same record serves several drains.
    pd->HashMove = hashMove;
    pd->GenerateMoveState = state;
    std::vector<std::uint16_t> moves;
    while (const std::uint16_t m = pd->GetNextMove())
    {
      moves.push_back(m);
      // A legal chess position has at most 218 moves, so passing 300 means the picker never
      // reaches its 0. Stopping here lets the comparison fail instead of looping forever.
      if (moves.size() > 300)
        break;
    }
    return moves;
  }

  std::vector<std::uint16_t> Legal() const
  {
    TMoveList list;
    board.GenerateMoves(list);
    return {list.Move.begin(), list.Move.begin() + list.Count};
  }

  TChessBoard board{false};
  TChessHistory history;
  // Declared last because it takes the addresses of the board and the history, and so it is also
  // destroyed before them.
  std::unique_ptr<TChessPlyData> pd = std::make_unique<TChessPlyData>(1, &board, &history, false);
};

bool Captures(std::uint16_t m)
{
  // A promotion without a capture counts too, since the picker hands it out among the captures and
  // not among the quiet moves.
  return MoveTable[m].Captured != 0 || MoveTable[m].PromotedTo != 0;
}

std::vector<std::uint16_t> Sorted(std::vector<std::uint16_t> v)
{
  std::sort(v.begin(), v.end());
  return v;
}

} // namespace

TEST(PlyData, FullWidthOrderHashMoveThenCapturesByValueThenQuietsByHistory)
{
  TPicker p(Kiwipete);
  const std::vector<std::uint16_t> legal = p.Legal();
  // A quiet knight move gets the greatest history, so it must lead the quiet moves.
  const std::uint16_t favourite = FindMove(p.board, "e5d3");
  ASSERT_NE(favourite, 0);
  // The counter belongs to a piece and a destination, not to one move. The other white knight
  // cannot reach d3, so this raises e5d3 alone.
  p.history.History[MoveTable[favourite].Piece][MoveTable[favourite].ToSquare] = 1000;

  // No hash move, a capture and a quiet move: the hash move must lead whichever group it comes
  // from, and must not come again when that group's turn arrives.
  for (const std::uint16_t hash : {std::uint16_t{0}, FindMove(p.board, "e5f7"), FindMove(p.board, "a2a3")})
  {
    const std::vector<std::uint16_t> moves = p.Drain(gmsInitializeAlphaBeta, hash);
    // Both sides are sorted without removing duplicates, so a missing move and a repeated one both
    // make the lists differ.
    EXPECT_EQ(Sorted(moves), Sorted(legal)) << "every legal move once";
    std::size_t i = 0;
    if (hash)
    {
      EXPECT_EQ(moves[i++], hash);
    }
    // Starts at the greatest 16-bit value so that the first capture passes. From there the
    // ordering value may stay equal but never rise.
    for (std::uint16_t prev = 0xFFFF; i < moves.size() && Captures(moves[i]); ++i)
    {
      EXPECT_LE(MoveTable[moves[i]].mvvLVA, prev);
      prev = MoveTable[moves[i]].mvvLVA;
    }
    EXPECT_EQ(moves[i], favourite);
    for (; i < moves.size(); ++i)
      EXPECT_FALSE(Captures(moves[i])) << MoveText(moves[i]) << " after the quiet moves began";
  }
}

TEST(PlyData, IllegalHashMoveIsNeverReturned)
{
  TPicker p(Start);
  // Moves of other positions under a colliding key: a black move, a blocked queen move, a castling.
  struct TCase
  {
    const char* fen;
    const char* move;
  };
  for (const TCase& c :
       {TCase{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", "e7e5"},
        TCase{"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1h5"}, TCase{"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1"}})
  {
    // The move number has to be looked up on a board where the move is legal, as the start
    // position would not yield it.
    TChessBoard other(false);
    ASSERT_TRUE(other.SetFEN(c.fen));
    const std::uint16_t bogus = FindMove(other, c.move);
    ASSERT_NE(bogus, 0) << c.move;
    ASSERT_FALSE(p.board.IsMoveLegal(bogus));
    EXPECT_EQ(Sorted(p.Drain(gmsInitializeAlphaBeta, bogus)), Sorted(p.Legal())) << c.move;
  }
}

TEST(PlyData, AmongEqualValuesTheLaterListEntryComesFirst)
{
  // The knight takes one of two pawns; both captures have the same ordering value.
  TPicker p("4k3/8/3p1p2/8/4N3/8/8/4K3 w - - 0 1");
  TMoveList captures;
  p.board.GenerateCaptures(captures);
  ASSERT_EQ(captures.Count, 2);
  ASSERT_EQ(MoveTable[captures.Move[0]].mvvLVA, MoveTable[captures.Move[1]].mvvLVA);
  const std::vector<std::uint16_t> moves = p.Drain(gmsInitializeAlphaBeta);
  // The picker is expected to reverse the generator's order here, so a tie goes to entry 1 before
  // entry 0.
  EXPECT_EQ(moves[0], captures.Move[1]);
  EXPECT_EQ(moves[1], captures.Move[0]);
}

TEST(PlyData, InCheckCapturingEvasionsComeFirstThenTheOthers)
{
  // The rook checks from e2 and can be taken by the king or the queen; the king may also step aside.
  TPicker p("4k3/8/8/8/8/8/4r3/3QK3 w - - 0 1");
  ASSERT_NE(p.board.InCheck(), 0u);
  TMoveList evasions;
  p.board.GenerateEvadeCheck(evasions);
  // Both starting states must give the same evasions, because even the quiescence search cannot
  // leave a check unanswered.
  for (const TGenerateMoveState state : {gmsInitializeAlphaBeta, gmsInitializeQuiescent})
  {
    const std::vector<std::uint16_t> moves = p.Drain(state);
    EXPECT_EQ(Sorted(moves), Sorted({evasions.Move.begin(), evasions.Move.begin() + evasions.Count}));
    // At least one quiet evasion must exist, here the king's step to f1, or the search for the
    // first quiet move would run to the end.
    ASSERT_GE(moves.size(), 3u);
    const auto firstQuiet = std::find_if(moves.begin(), moves.end(), [](std::uint16_t m) { return !Captures(m); });
    EXPECT_EQ(firstQuiet - moves.begin(), 2) << "the two captures of the rook lead";
    EXPECT_TRUE(std::none_of(firstQuiet, moves.end(), Captures));
  }
}

TEST(PlyData, QuiescenceGivesCapturesAndPromotionsOnlyAndIgnoresTheHashMove)
{
  // Captures, promotions (one by capture) and quiet moves, with the side to move not in check.
  TPicker p("r3k3/1P4P1/8/3p4/4N3/8/8/4K3 w q - 0 1");
  // The position must not be in check, since quiescence would then hand out quiet evasions as
  // well.
  ASSERT_EQ(p.board.InCheck(), 0u);
  TMoveList captures;
  p.board.GenerateCaptures(captures);
  ASSERT_GT(captures.Count, 0);
  const std::uint16_t firstCapture = captures.Move[0];
  // The hash move is a capture that is legal here. It must be dropped and still come once in its
  // normal place, not twice.
  const std::vector<std::uint16_t> moves = p.Drain(gmsInitializeQuiescent, firstCapture);
  EXPECT_EQ(Sorted(moves), Sorted({captures.Move.begin(), captures.Move.begin() + captures.Count}));
  EXPECT_EQ(p.pd->HashMove, 0);
  EXPECT_TRUE(std::all_of(moves.begin(), moves.end(), Captures));
}

TEST(PlyData, ExhaustedPickerKeepsAnsweringZero)
{
  TPicker p(RookEnding);
  for (const TGenerateMoveState state : {gmsInitializeAlphaBeta, gmsInitializeQuiescent})
  {
    p.Drain(state);
    // Asking again after the end must not start the generation anew.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(p.pd->GetNextMove(), 0);
  }
}

TEST(PlyData, UpdatePVTakesTheMoveAndTheNextPlysLine)
{
  TChessBoard board(false);
  TChessHistory history;
  auto three = std::make_unique<TChessPlyData>(3, &board, &history, false);
  auto four = std::make_unique<TChessPlyData>(4, &board, &history, false);
  three->Next = four.get();
  // Indexes into pv are plies from the root, so the record for ply 4 starts its line at pv[4].
  // pvLength is one past the last entry: 6 means plies 4 and 5 are filled.
  four->pv[4] = 40;
  four->pv[5] = 50;
  // The 7s are markers that show which entries UpdatePV overwrites.
  three->pv[4] = three->pv[5] = 7;
  three->MovePlayed = 30;

  four->pvLength = 6;
  three->UpdatePV();
  EXPECT_EQ(three->pvLength, 6);
  EXPECT_EQ(three->pv[3], 30);
  EXPECT_EQ(three->pv[4], 40);
  EXPECT_EQ(three->pv[5], 50);

  three->pv[4] = three->pv[5] = 7;
  // Length 4 at ply 4 is an empty line, so only ply 3's own move remains.
  four->pvLength = 4;
  three->UpdatePV();
  EXPECT_EQ(three->pvLength, 4);
  EXPECT_EQ(three->pv[3], 30);
  EXPECT_EQ(three->pv[4], 7) << "nothing copied past the line's end";

  // The last ply has no Next to read from. Its length stays 255, where an empty following line
  // would otherwise give the ply plus one.
  auto last = std::make_unique<TChessPlyData>(255, &board, &history, false);
  last->MovePlayed = 9;
  last->UpdatePV();
  EXPECT_EQ(last->pvLength, 255);
  EXPECT_EQ(last->pv[255], 9);
}

TEST(PlyData, PickerHandsOutExactlyTheLegalMovesEverywhere)
{
  for (const char* fen : {Start, Kiwipete, RookEnding, Promotions, Position5, Chess960})
  {
    TPicker p(fen);
    int nodes = 0;
    // The record points at p.board, the same board that is walked, so it picks for whichever node
    // the walk has reached.
    ForEachNode(p.board, 2, [&](TChessBoard& b) {
      ++nodes;
      TMoveList legal;
      b.GenerateMoves(legal);
      // No hash move, a legal one, and one that the position never allows (the null move).
      for (const std::uint16_t hash :
           {std::uint16_t{0}, legal.Count ? legal.Move[legal.Count - 1] : std::uint16_t{0}, NullMoveNumber})
      {
        p.pd->HashMove = hash;
        p.pd->GenerateMoveState = gmsInitializeAlphaBeta;
        // A failed ASSERT leaves only this lambda call, and the walk goes on with the next node.
        ASSERT_TRUE(p.pd->IsMoveGenerationValid()) << b.GetFEN() << " hash " << hash;
        EXPECT_EQ(p.pd->GenerateMoveState, gmsInitializeAlphaBeta);
      }
      // Limited to positions in check, where quiescence must match the full list of legal moves.
      // Elsewhere it gives only captures and promotions.
      if (b.InCheck())
      {
        p.pd->GenerateMoveState = gmsInitializeQuiescent;
        EXPECT_TRUE(p.pd->IsMoveGenerationValid()) << "quiescence in check gives every evasion: " << b.GetFEN();
      }
    });
    EXPECT_GT(nodes, 20) << fen;
  }
}

TEST(PlyData, MoveHandedOutTwiceFailsTheSelfCheck)
{
  TPicker p(Start);
  // A duplicated list entry stands for a faulty picker.
  p.pd->GenerateMoveState = gmsQuietMoves;
  // Entering at the quiet stage leaves this hand-filled list in place, so the duplicate added next
  // reaches the self-check.
  p.board.GenerateQuietMoves(p.pd->quietMoveList);
  p.pd->quietMoveList.Add(p.pd->quietMoveList.Move[0], 0);
  p.pd->HashMove = 0;
  EXPECT_FALSE(p.pd->IsMoveGenerationValid());
}
