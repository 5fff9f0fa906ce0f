/*
 * Builds book files and throwaway folders for tests. MoveWord packs a move text, EncodeEntries
 * turns entries into bytes and WriteBook puts them on disk, for example inside a TTempFolder,
 * which deletes itself with its contents. Entries are written in the order given, so a caller that
 * needs them sorted by key must pass them that way.
 */
#pragma once

// Books and folders written by the book tests.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

struct TBookEntry
{
  std::uint64_t Key;
  std::uint16_t Move;
  std::uint16_t Weight;
  std::uint32_t Learn = 0;
};

// The Polyglot move word of a text such as "e2e4" or "a7a8q".
constexpr std::uint16_t MoveWord(std::string_view text)
{
  const unsigned fromFile = static_cast<unsigned>(text[0] - 'a');
  const unsigned fromRank = static_cast<unsigned>(text[1] - '1');
  const unsigned toFile = static_cast<unsigned>(text[2] - 'a');
  const unsigned toRank = static_cast<unsigned>(text[3] - '1');
  // The letters n, b, r and q become 1 to 4, and 0 means no promotion. An unknown letter also
  // gives 0, since npos + 1 wraps round.
  unsigned promotion = 0;
  if (text.size() > 4)
    promotion = static_cast<unsigned>(std::string_view("nbrq").find(text[4]) + 1);
  return static_cast<std::uint16_t>(toFile | toRank << 3 | fromFile << 6 | fromRank << 9 | promotion << 12);
}

inline std::string EncodeEntries(const std::vector<TBookEntry>& entries)
{
  std::string bytes;
  // Writes the highest byte first: the word for e2e4 is 796, stored as 03 1C.
  auto put = [&bytes](std::uint64_t v, int count) {
    for (int i = count - 1; i >= 0; --i)
      bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const TBookEntry& e : entries)
  {
    put(e.Key, 8);
    put(e.Move, 2);
    put(e.Weight, 2);
    put(e.Learn, 4);
  }
  return bytes;
}

inline void WriteFileBytes(const std::string& path, std::string_view bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

// The tail follows the last entry, so a test can add bytes that make no whole 16-byte entry.
inline void WriteBook(const std::string& path, const std::vector<TBookEntry>& entries, std::string_view tail = {})
{
  WriteFileBytes(path, EncodeEntries(entries) + std::string(tail));
}

// A file of the given size without writing its bytes (sparse where the file system allows).
inline void WriteSizedFile(const std::string& path, std::uint64_t size)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot size " + path);
  ::close(fd);
}

class TTempFolder
{
public:
  TTempFolder()
  {
    // mkdtemp replaces the X letters in place, so it needs a string that it may write to.
    std::string pattern = (std::filesystem::temp_directory_path() / "quill-book-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    fPath = pattern + "/";
  }
  // A copy would delete the folder while the other object still uses it.
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder()
  {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
  }

  // With the trailing '/'.
  const std::string& Path() const { return fPath; }
  std::string File(std::string_view name) const { return fPath + std::string(name); }

private:
  std::string fPath;
};
