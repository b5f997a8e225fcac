// Several sources of command lines read one after the other as one input:
// script files (each opened only when it is reached), literal lines and
// standard input.
#ifndef ELORATE_CSOURCECHAIN_H
#define ELORATE_CSOURCECHAIN_H

#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

class CCommandLine;

class CSourceChain : public std::streambuf {
 public:
  // stdinBuffer is what "standard input" reads (std::cin's buffer, or a
  // line editor's).
  explicit CSourceChain(std::streambuf* stdinBuffer);
  CSourceChain(const CSourceChain&) = delete;
  CSourceChain& operator=(const CSourceChain&) = delete;

  // A script file. When it does not end with a newline, one is supplied,
  // so its last line ends at the end of the file.
  void AddScript(const std::string& fileName);
  // One command line: the text and a newline.
  void AddLine(const std::string& text);
  // A PGN file to read: the line "readpgn NAME" to whatever reads it as
  // characters, and the name as it is to TakePgnFileName.
  void AddPgnFile(const std::string& fileName);
  // Standard input. finishLastLine supplies a missing final newline as for
  // a script; without it a last unfinished line stays unfinished.
  void AddStandardInput(bool finishLastLine);

  // The source being read; after the end of the last source, the last one.
  std::size_t CurrentSource() const { return iCurrent; }
  // True when the source being read is a regular file (a script, or a
  // standard input redirected from one), so that Rewind can reread it.
  bool CurrentSourceIsRewindable() const;
  // Moves back to the start of the source being read and discards what was
  // buffered; false (nothing changed) when it is not rewindable. The
  // istream's end-of-input state must be cleared by the caller.
  bool Rewind();
  // While held, the end of the source being read is the end of the input;
  // releasing it lets reading go on with the next source (after the caller
  // clears the istream's end-of-input state).
  void HoldAtEndOfSource(bool fHoldIt) { fHold = fHoldIt; }

  // When what is left to read of the current source is the whole line of a
  // PGN file source, takes that line and gives the file's name as it was
  // given; otherwise false, and nothing is taken. The source must have been
  // reached first (a peek at the stream that reads the chain does it).
  bool TakePgnFileName(std::string& fileName);

  // Checks, before anything runs, that every script can be opened and does
  // not look like a PGN file (its first non-blank byte is '[', or it starts
  // with the signature of a gzip, bzip2, xz or zstd file). Returns an empty
  // string when all are fine, else the line to write on standard error.
  static std::string CheckScripts(const std::vector<std::string>& vFile);
  // The same check of standard input given as a script ("-"), when it is
  // redirected from a file.
  static std::string CheckStandardInput();

 protected:
  int_type underflow() override;
  // seekg(0) rewinds the current source (see Rewind); any other seek fails.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  enum ESourceKind { ScriptFile, Line, PgnFile, StandardInput };
  struct SSource {
    ESourceKind Kind;
    std::string text;  // the file name or the line with its newline
    bool fFinishLastLine;
    std::string pgnFileName;  // of a PgnFile, whose text is its readpgn line
  };

  std::streambuf* pStdin;
  std::vector<SSource> vSource;
  std::size_t iCurrent = 0;
  std::unique_ptr<std::filebuf> pFile;  // the open script, if any
  bool fRegularFile = false;            // the open script is a regular file
  bool fEnded = false;  // the current source gave its last character
  int lastChar = -1;    // last character it gave, -1 before the first
  bool fHold = false;
  std::string sBuffer;

  bool ReadMore();
  std::streambuf* CurrentBuffer();
  void Advance();
};

// The istream over a chain of sources.
class CSourceStream : public std::istream {
 public:
  explicit CSourceStream(std::streambuf* stdinBuffer);
  CSourceChain& Chain() { return chain; }

 private:
  CSourceChain chain;
};

// Adds the sources of a parsed command line in their order; with none given,
// standard input is the only source (read exactly as without a chain), and
// -i appends standard input after the others.
void AddCommandLineSources(CSourceChain& chain, const CCommandLine& cl);

#endif
