#include <charconv>
#include <cmath>

#include "search/uChessSearch.h"

namespace {

// A line assembled without allocating, for the reports sent from below the root.
class TLine
{
public:
  TLine& operator<<(std::string_view AText)
  {
    const std::size_t n = AText.size() < Room() ? AText.size() : Room();
    AText.copy(fText + fLength, n);
    fLength += n;
    return *this;
  }
  TLine& operator<<(std::int64_t AValue)
  {
    const auto result = std::to_chars(fText + fLength, fText + sizeof(fText), AValue);
    fLength = static_cast<std::size_t>(result.ptr - fText);
    return *this;
  }
  std::string_view View() const { return {fText, fLength}; }

private:
  std::size_t Room() const { return sizeof(fText) - fLength; }
  // Room for 256 moves of up to five letters and their spaces after the words in front.
  char fText[2048];
  std::size_t fLength = 0;
};

std::string_view PVText(const TChessPV& AEntry)
{
  // An entry searched in no iteration yet has no line; its move alone stands for it.
  return AEntry.PV().empty() ? std::string_view(AEntry.MoveStr()) : std::string_view(AEntry.PV());
}

} // namespace

std::string TChessSearch::ScoreToStr(std::int32_t AScore)
{
  if (AScore >= MateScore)
    return "mate " + std::to_string((MATE - AScore) / 2 + 1);
  if (AScore <= -MateScore)
    return "mate -" + std::to_string((AScore + MATE) / 2);
  return "cp " + std::to_string(AScore);
}

void TChessSearch::SendCurrentMove(std::uint16_t AMove, int AIndex, int ADepth)
{
  if (fTimeControl.Elapsed() <= fInfoDelay)
    return;
  TLine line;
  line << "info depth " << ADepth << " seldepth " << fDeepestSelective << " currmovenumber " << AIndex + 1
       << " currmove " << MoveText(AMove);
  Send(line.View());
}

void TChessSearch::SendRefutation(std::uint16_t AMove)
{
  if (fTimeControl.Elapsed() <= fInfoDelay)
    return;
  std::int32_t score;
  std::uint16_t reply = 0;
  std::uint8_t depth, flags;
  if (!fHashTable->Probe(fBoard.Hash(), 1, score, reply, depth, flags))
    return;
  TLine line;
  line << "info refutation " << MoveText(AMove);
  // The table may hold another position's move under the same key: only a legal reply is named.
  if (reply > 1 && fBoard.IsMoveLegal(reply))
    line << " " << MoveText(reply);
  Send(line.View());
}

void TChessSearch::SendSelectiveDepth(int APly)
{
  TLine line;
  line << "info depth " << fCurrentDepth << " seldepth " << APly;
  Send(line.View());
}

void TChessSearch::SendCurrentLine(int APly)
{
  // The processor number first: only the master writes lines.
  TLine line;
  line << "info currline 1";
  for (int i = 0; i < APly && i < 256; ++i)
    line << " " << MoveText(fPlyData[i].MovePlayed);
  Send(line.View());
}

void TChessSearch::SendUpdateStatistics()
{
  const std::int64_t ms = fTimeControl.Elapsed();
  if (ms <= 0)
    return;
  const std::int64_t nodes = static_cast<std::int64_t>(TotalNodes());
  // Halves go to the even neighbour (the default rounding mode).
  const auto nps =
      static_cast<std::int64_t>(std::nearbyint(static_cast<double>(nodes * 1000) / static_cast<double>(ms)));
  TLine line;
  line << "info time " << ms << " nodes " << nodes << " nps " << nps << " hashfull "
       << static_cast<std::int64_t>(fHashTable->Utilization());
  Send(line.View());
}

void TChessSearch::PeriodicStatistics(int APly)
{
  const std::int64_t now = fTimeControl.Elapsed();
  if (now - fTimeControl.LastUpdate() < 1000)
    return;
  fTimeControl.SetLastUpdate(now);
  SendUpdateStatistics();
  if (fSettings.ShowCurrentLine)
    SendCurrentLine(APly);
}

void TChessSearch::SendPVLine(int ADepth)
{
  const TChessPV& e = fMoves[0];
  // The line ends with the moves: clients read everything after "pv" as the variation.
  std::string line = "info depth " + std::to_string(ADepth) + " seldepth " + std::to_string(fDeepestSelective) +
                     " score " + ScoreToStr(e.Score()) + " time " + std::to_string(fTimeControl.Elapsed()) + " nodes " +
                     std::to_string(static_cast<std::int64_t>(TotalNodes())) +
                     (fSettings.pvCount > 1 ? " multipv 1 pv " : " pv ");
  line += PVText(e);
  Send(line);
}

void TChessSearch::SendMultiPVBlock(int ADepth)
{
  const int lines =
      fSettings.pvCount < static_cast<int>(fMoves.size()) ? fSettings.pvCount : static_cast<int>(fMoves.size());
  for (int k = 0; k < lines; ++k)
  {
    std::string line = "info depth " + std::to_string(ADepth) + " seldepth " + std::to_string(fDeepestSelective) +
                       " score " + ScoreToStr(fMoves[k].Score()) + " multipv " + std::to_string(k + 1) + " pv ";
    line += PVText(fMoves[k]);
    Send(line);
  }
}

void TChessSearch::SendFinalInfo()
{
  if (fMoves.empty())
  {
    // No legal move at the root: mate (nothing to win in any number of moves) or stalemate.
    Send(fBoard.InCheck() ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
    return;
  }
  SendPVLine(fMoves[0].Depth());
}

void TChessSearch::SendBestMove()
{
  if (fMoves.empty())
    Send("bestmove 0000");
  else
    Send(fMoves[0].BestMoveStr());
}
