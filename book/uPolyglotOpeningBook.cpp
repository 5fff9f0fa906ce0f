#include "book/uPolyglotOpeningBook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ExeFolder.h"
#include "platform/Random.h"

namespace {

constexpr std::uint64_t EntrySize = 16;

bool IsBlank(const std::string& s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool HasControlCharacter(std::string_view name)
{
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// The Windows pattern "*.bin" ignored case.
bool HasBinExtension(std::string_view name)
{
  if (name.size() < 4)
    return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'b' && (ext[2] | 0x20) == 'i' && (ext[3] | 0x20) == 'n';
}

bool IsRegularFile(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::uint64_t BigEndian(const unsigned char* p, std::size_t count)
{
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < count; ++i)
    v = (v << 8) | p[i];
  return v;
}

// Reads exactly count bytes at offset; false on an error or when the file ends first.
bool ReadAt(int fd, std::uint64_t offset, unsigned char* buffer, std::uint64_t count)
{
  std::uint64_t done = 0;
  while (done < count)
  {
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

double RoundHalfEven(double v)
{
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5)
    return f + 1.0;
  if (diff < 0.5)
    return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// Hoare partition, heaviest first. The exact procedure fixes the order of equal weights, which
// decides the move played at randomness 0 and the layout of the cumulative walk. Recursing into the
// smaller side only bounds the stack on a hostile book; the two sides are disjoint, so the order in
// which they are sorted does not change the result.
void QuickSort(TPolyglotBookMoveArray& A, std::ptrdiff_t L, std::ptrdiff_t R)
{
  while (L < R)
  {
    std::ptrdiff_t i = L;
    std::ptrdiff_t j = R;
    const std::uint16_t pivot = A[static_cast<std::size_t>(L + (R - L) / 2)].Weight;
    do
    {
      while (A[static_cast<std::size_t>(i)].Weight > pivot)
        ++i;
      while (A[static_cast<std::size_t>(j)].Weight < pivot)
        --j;
      if (i <= j)
      {
        std::swap(A[static_cast<std::size_t>(i)], A[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i)
    {
      if (L < j)
        QuickSort(A, L, j);
      L = i;
    }
    else
    {
      if (i < R)
        QuickSort(A, i, R);
      R = j;
    }
  }
}

bool NamesPiece(std::uint16_t move)
{
  return ((move >> 12) & 7) <= 4;
}

} // namespace

TPolyglotOpeningBook::TPolyglotOpeningBook(const std::string& AFolder)
{
  SetFolder(AFolder);
  SetOpeningBook(DefaultBookName());
}

TPolyglotOpeningBook::~TPolyglotOpeningBook()
{
  CloseBook();
}

void TPolyglotOpeningBook::SetFolder(const std::string& AFolder)
{
  fFolder = AFolder;
  if (IsBlank(AFolder) || fFolder == "." || fFolder == "./")
    fFolder = platform::ExecutableFolder();
  // An unknown executable folder must not turn into a scan of "/".
  if (!fFolder.empty() && fFolder.back() != '/')
    fFolder += '/';
  fOpeningBooks.clear();
  if (fFolder.empty())
    return;

  DIR* dir = ::opendir(fFolder.c_str());
  if (dir == nullptr)
    return;
  for (;;)
  {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr)
      break; // the end, or an error that ends the scan quietly
    const std::string_view name = entry->d_name;
    // A control character would inject lines into the "uci" answer.
    if (!HasBinExtension(name) || HasControlCharacter(name))
      continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
      continue;
    fOpeningBooks.emplace_back(std::string(name), static_cast<std::uint64_t>(st.st_size));
  }
  ::closedir(dir);
  // The directory has no natural order; by name, the first listed file and the ties are stable.
  std::sort(fOpeningBooks.begin(), fOpeningBooks.end(),
            [](const TPolyglotBookFile& a, const TPolyglotBookFile& b) { return a.FileName < b.FileName; });
}

std::string TPolyglotOpeningBook::DefaultBookName() const
{
  for (const TPolyglotBookFile& book : fOpeningBooks)
    if (book.FileName.find("Quillmane") != std::string::npos)
      return fFolder + book.FileName;
  const TPolyglotBookFile* largest = nullptr;
  for (const TPolyglotBookFile& book : fOpeningBooks)
    if (book.Size > 0 && (largest == nullptr || book.Size > largest->Size))
      largest = &book;
  return largest != nullptr ? fFolder + largest->FileName : std::string();
}

void TPolyglotOpeningBook::CloseBook()
{
  if (fFile >= 0)
    ::close(fFile);
  fFile = -1;
  fMemory.reset();
  fMemorySize = 0;
  fMemoryOpen = false;
  fEntryCount = 0;
}

bool TPolyglotOpeningBook::SetOpeningBook(const std::string& APath)
{
  if (IsBlank(APath) || !IsRegularFile(APath))
    return false;
  fOpeningBook = APath;
  CloseBook();

  // O_NONBLOCK keeps a path swapped for a FIFO since the test above from blocking the open.
  const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
  {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!fInMemory)
  {
    fFile = fd;
    fEntryCount = static_cast<std::int64_t>(size / EntrySize);
    return true;
  }

  std::unique_ptr<unsigned char[]> memory(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
  std::uint64_t loaded = 0;
  bool failed = memory == nullptr;
  while (!failed && loaded < size)
  {
    const ssize_t n = ::pread(fd, memory.get() + loaded, size - loaded, static_cast<off_t>(loaded));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      failed = true;
    else if (n == 0)
      break; // truncated meanwhile: keep what the file still holds
    else
      loaded += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  if (failed)
    return false;
  fMemory = std::move(memory);
  fMemorySize = loaded;
  fMemoryOpen = true;
  fEntryCount = static_cast<std::int64_t>(loaded / EntrySize);
  return true;
}

void TPolyglotOpeningBook::SetInMemory(bool Value)
{
  if (Value == fInMemory)
    return;
  fInMemory = Value;
  // A book whose file has gone since is closed, not kept in the old mode behind a switch that says
  // otherwise.
  if (!SetOpeningBook(fOpeningBook))
    CloseBook();
}

void TPolyglotOpeningBook::SetRandomness(double Value)
{
  if (std::isnan(Value))
    return;
  fRandomness = std::clamp(Value, 0.0, 2.0);
}

void TPolyglotOpeningBook::SetRandomSource(TRandomSource ASource)
{
  fRandomSource = std::move(ASource);
}

std::uint64_t TPolyglotOpeningBook::Random(std::uint64_t k) const
{
  const double u = fRandomSource ? fRandomSource() : platform::RandomUniform();
  const double p = u * static_cast<double>(k);
  if (!(p > 0.0))
    return 0;
  if (p >= static_cast<double>(k))
    return k - 1;
  return std::min(static_cast<std::uint64_t>(p), k - 1);
}

bool TPolyglotOpeningBook::ReadBytes(std::uint64_t Offset, unsigned char* Buffer, std::size_t Count) const
{
  if (fMemoryOpen)
  {
    if (Offset > fMemorySize || Count > fMemorySize - Offset)
      return false;
    std::memcpy(Buffer, fMemory.get() + Offset, Count);
    return true;
  }
  return fFile >= 0 && ReadAt(fFile, Offset, Buffer, Count);
}

bool TPolyglotOpeningBook::ReadEntry(std::int64_t Index, std::uint64_t& Key, TPolyglotBookMove& Entry) const
{
  unsigned char b[EntrySize];
  if (Index < 0 || Index >= fEntryCount || !ReadBytes(static_cast<std::uint64_t>(Index) * EntrySize, b, EntrySize))
    return false;
  Key = BigEndian(b, 8);
  Entry.Move = static_cast<std::uint16_t>(BigEndian(b + 8, 2));
  Entry.Weight = static_cast<std::uint16_t>(BigEndian(b + 10, 2));
  Entry.Learn = static_cast<std::uint32_t>(BigEndian(b + 12, 4));
  return true;
}

TPolyglotBookMoveArray TPolyglotOpeningBook::GetBookMoves(std::uint64_t AHash) const
{
  TPolyglotBookMoveArray result;
  std::int64_t lo = 0;
  std::int64_t hi = fEntryCount - 1;
  std::int64_t found = -1;
  while (lo <= hi)
  {
    const std::int64_t mid = lo + (hi - lo) / 2;
    std::uint64_t key;
    TPolyglotBookMove entry;
    // A file cut short by another process since it was opened: no answer rather than a wrong one.
    if (!ReadEntry(mid, key, entry))
      return result;
    if (key == AHash)
    {
      found = mid;
      hi = mid - 1;
    }
    else if (key < AHash)
    {
      lo = mid + 1;
    }
    else
    {
      hi = mid - 1;
    }
  }
  if (found < 0)
    return result;
  for (std::int64_t i = found; i < fEntryCount; ++i)
  {
    std::uint64_t key;
    TPolyglotBookMove entry;
    if (!ReadEntry(i, key, entry) || key != AHash)
      break;
    result.push_back(entry);
  }
  return result;
}

std::string TPolyglotOpeningBook::DecodeMove(std::uint16_t APolyglotMove)
{
  static constexpr char Files[] = "abcdefgh";
  static constexpr char Ranks[] = "12345678";
  static constexpr char Promotions[] = "nbrq";
  const unsigned promotion = (APolyglotMove >> 12) & 7;
  if (promotion > 4)
    return {};
  std::string text;
  text += Files[(APolyglotMove >> 6) & 7];
  text += Ranks[(APolyglotMove >> 9) & 7];
  text += Files[APolyglotMove & 7];
  text += Ranks[(APolyglotMove >> 3) & 7];
  if (promotion != 0)
    text += Promotions[promotion - 1];
  return text;
}

std::string TPolyglotOpeningBook::GetBookMove(std::uint64_t AHash, const TBookMoveFilter& AAccept) const
{
  TPolyglotBookMoveArray M = GetBookMoves(AHash);
  // An undefined promotion piece names no move, and a move the caller cannot play (a damaged entry, a
  // key collision) would otherwise cost the position its other entries: neither takes part in the choice.
  std::erase_if(M, [&AAccept](const TPolyglotBookMove& m) {
    return !NamesPiece(m.Move) || (AAccept && !AAccept(DecodeMove(m.Move)));
  });
  const std::size_t n = M.size();
  if (n == 0)
    return {};
  if (n == 1)
    return DecodeMove(M[0].Move);

  QuickSort(M, 0, static_cast<std::ptrdiff_t>(n) - 1);
  const double r = std::clamp(fRandomness, 0.0, 2.0);
  if (r == 0.0)
  {
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
      if (M[i].Weight > M[best].Weight)
        best = i;
    return DecodeMove(M[best].Move);
  }
  if (r == 2.0)
    return DecodeMove(M[Random(n)].Move);

  // Reshaped weights keep their full value: wrapping at 16 bits would make a heavier move lighter.
  std::vector<std::uint64_t> W(n);
  const std::uint16_t w0 = M[0].Weight;
  W[0] = w0;
  for (std::size_t i = 1; i < n; ++i)
  {
    const std::uint16_t w = M[i].Weight;
    const double shaped = r < 1.0 ? static_cast<double>(w) * r * 2.0
                                  : static_cast<double>(w) + static_cast<double>(w0 - w) * (r - 0.5) * 2.0;
    W[i] = static_cast<std::uint64_t>(std::max(0.0, RoundHalfEven(shaped)));
  }
  std::uint64_t total = 0;
  for (const std::uint64_t w : W)
    total += w;
  if (total == 0)
    return DecodeMove(M[Random(n)].Move);

  const std::uint64_t x = Random(total);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    sum += W[i];
    if (sum > x)
      return DecodeMove(M[i].Move);
  }
  return DecodeMove(M[n - 1].Move); // not reached: x < total
}

std::string TPolyglotOpeningBook::uciBookOptions() const
{
  if (fOpeningBooks.empty())
    return {};
  std::string text = "default " + fOpeningBooks.front().FileName;
  for (const TPolyglotBookFile& book : fOpeningBooks)
    text += " var " + book.FileName;
  return text;
}
