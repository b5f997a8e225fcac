// The command tables of the interfaces. Each interface defines its commands
// once, in one constexpr table of {word, handler, help entry}; its word table
// tszCommands, its dispatch and its help are derived from that table. The
// header declares a private "struct Commands;", the source file defines it,
// then ProcessCommand (which needs the complete table):
//
//   struct CMyCUI::Commands {
//     using UI = CMyCUI;
//     static constexpr CCommand<UI> tCommand[] = {
//         {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
//         {"show", Run<&UI::Show>, "show ............ show the value"},
//         {"limit", Setting<&UI::Limit>, "limit [n] ....... get[set] limit"},
//     };
//     static constexpr auto tszCommands = CommandWords(tCommand);
//     static constexpr const char* szHelpTitle = "My commands";
//     static constexpr const char* tszHelpOrder[] = {"show", "limit", ""};
//     static_assert(IsWellFormed(tCommand, tszHelpOrder), "...");
//   };
//
//   int CMyCUI::ProcessCommand(const char* command, const char* parameters,
//                              std::istream& in, std::ostream& out) {
//     return DispatchCommand<Commands>(*this, {command, parameters, in, out});
//   }
//
// A row names the function that does the command: Run<&UI::Show> calls
// the member Show with the parts of the call its parameters ask for (see
// Run below), and Setting<&UI::Limit> shows or sets a value (see
// console/CConsoleUI.h). A command that is more than one call gets a small
// member function of its own. The table is members' code, so it may name
// the interface's private members. DispatchCommand (console/CConsoleUI.h)
// runs the command of the table, or else the universal command of that word.
//
// The help is written in its own order, which need not be the table's: the
// help order names the commands whose entries it shows, in the order shown,
// and "" stands for a blank line. A command whose help entry is nullptr has
// none. Adding a command is one row in the table and its word in the help
// order; IsWellFormed refuses to compile a table whose help order and
// entries do not match.
#ifndef ELORATE_CCOMMAND_H
#define ELORATE_CCOMMAND_H

#include <array>
#include <cstddef>
#include <iosfwd>
#include <type_traits>

// What a command is given: its word, its parameter text and its two streams.
struct CCommandCall {
  const char* word;
  const char* parameters;
  std::istream& in;
  std::ostream& out;
};

// One command of the interface UI. The handler returns the code of
// ProcessCommand: 0 stay, 1 close the interface, 2 go to the parent.
// A help entry may have several lines, separated by "\n"; the lines after
// the first are written indented under the descriptions.
template <class UI>
struct CCommand {
  const char* szWord;
  int (*pHandler)(UI& ui, const CCommandCall& call);
  const char* szHelp;
};

namespace command_table {

template <class Argument>
constexpr bool kIsNoArgumentOfACall = false;

// The part of the call that a parameter of type Argument is given.
template <class Argument>
decltype(auto) ArgumentOf(const CCommandCall& call) {
  if constexpr (std::is_same_v<Argument, const char*>)
    return call.parameters;
  else if constexpr (std::is_same_v<Argument, std::istream&>)
    return (call.in);
  else if constexpr (std::is_same_v<Argument, std::ostream&>)
    return (call.out);
  else if constexpr (std::is_same_v<Argument, const CCommandCall&>)
    return (call);
  else
    static_assert(kIsNoArgumentOfACall<Argument>,
                  "a command's function takes only const char* (its "
                  "parameters), std::istream&, std::ostream& or "
                  "const CCommandCall&");
}

// The result and parameter types of a function, as a type.
template <class R, class... Arguments>
struct CShape {};

template <class C, class R, class... Arguments>
constexpr CShape<R, Arguments...> ShapeOf(R (C::*)(Arguments...)) {
  return {};
}
template <class C, class R, class... Arguments>
constexpr CShape<R, Arguments...> ShapeOf(R (C::*)(Arguments...) const) {
  return {};
}
template <class R, class... Arguments>
constexpr CShape<R, Arguments...> ShapeOf(R (*)(Arguments...)) {
  return {};
}

template <auto pFunction, class UI, class R, class... Arguments>
int Invoke([[maybe_unused]] UI& ui, const CCommandCall& call,
           CShape<R, Arguments...>) {
  static_assert(std::is_void_v<R> || std::is_same_v<R, int>,
                "a command's function returns its code (int) or nothing");
  auto invoke = [&]() -> R {
    if constexpr (std::is_member_function_pointer_v<decltype(pFunction)>)
      return (ui.*pFunction)(ArgumentOf<Arguments>(call)...);
    else
      return pFunction(ArgumentOf<Arguments>(call)...);
  };
  if constexpr (std::is_void_v<R>) {
    invoke();
    return 0;
  } else {
    return invoke();
  }
}

}  // namespace command_table

// The handler that calls pFunction, a member function of UI (or a free
// function), with the parts of the call its parameters ask for, by type:
// const char* the parameters, std::istream& and std::ostream& the streams,
// const CCommandCall& the whole call. A function returning int gives the
// code; one returning nothing gives 0. Named in a row as Run<&UI::Show>,
// it takes its UI from the table.
template <auto pFunction, class UI>
int Run(UI& ui, const CCommandCall& call) {
  return command_table::Invoke<pFunction>(ui, call,
                                          command_table::ShapeOf(pFunction));
}

// The index of the first entry of a null-terminated table that equals word
// (exact, case-sensitive), or -1.
int FindWord(const char* word, const char* const* table);

// The table of command words, in table order and null-terminated.
template <class UI, std::size_t N>
constexpr std::array<const char*, N + 1> CommandWords(
    const CCommand<UI> (&tCommand)[N]) {
  std::array<const char*, N + 1> words{};
  for (std::size_t i = 0; i < N; i++) words[i] = tCommand[i].szWord;
  words[N] = nullptr;
  return words;
}

// The command of the table Commands (a struct as above) whose word is word,
// or nullptr.
template <class Commands>
auto FindCommand(const char* word) -> decltype(&Commands::tCommand[0]) {
  int i = FindWord(word, Commands::tszCommands.data());
  return i < 0 ? nullptr : &Commands::tCommand[i];
}

namespace command_table {

constexpr bool SameWord(const char* a, const char* b) {
  while (*a != 0 && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

template <std::size_t M>
constexpr int CountInOrder(const char* word, const char* const (&tszOrder)[M]) {
  int count = 0;
  for (const char* listed : tszOrder)
    if (SameWord(listed, word)) count++;
  return count;
}

template <class UI, std::size_t N>
constexpr const char* HelpOf(const CCommand<UI> (&tCommand)[N],
                             const char* word) {
  for (const CCommand<UI>& command : tCommand)
    if (SameWord(command.szWord, word)) return command.szHelp;
  return nullptr;
}

}  // namespace command_table

// Checked when a table is compiled: "?" comes first, no word is listed twice
// or empty, every word of the help order has a help entry, and every help
// entry is shown exactly once. Handlers are not compared with null here: a
// handler is an instance of Run, and a build that keeps null-pointer checks
// (the sanitizers') cannot evaluate that comparison at compile time.
template <class UI, std::size_t N, std::size_t M>
constexpr bool IsWellFormed(const CCommand<UI> (&tCommand)[N],
                            const char* const (&tszHelpOrder)[M]) {
  using namespace command_table;
  if (!SameWord(tCommand[0].szWord, "?")) return false;
  for (std::size_t i = 0; i < N; i++) {
    if (*tCommand[i].szWord == 0) return false;
    for (std::size_t j = 0; j < i; j++)
      if (SameWord(tCommand[i].szWord, tCommand[j].szWord)) return false;
    int shown = CountInOrder(tCommand[i].szWord, tszHelpOrder);
    if (shown != (tCommand[i].szHelp != nullptr ? 1 : 0)) return false;
  }
  for (const char* word : tszHelpOrder)
    if (*word != 0 && HelpOf(tCommand, word) == nullptr) return false;
  return true;
}

// Writes a title and a line of "~" as long as the title.
void WriteHelpTitle(std::ostream& out, const char* szTitle);
// Writes one help entry, each line ending with "\n"; the empty entry is a
// blank line.
void WriteHelpEntry(std::ostream& out, const char* szEntry);

// Writes a help section: the title, then the entries in the help order.
template <class UI, std::size_t N, std::size_t M>
void WriteHelp(std::ostream& out, const char* szTitle,
               const CCommand<UI> (&tCommand)[N],
               const char* const (&tszHelpOrder)[M]) {
  WriteHelpTitle(out, szTitle);
  for (const char* word : tszHelpOrder)
    WriteHelpEntry(out,
                   *word == 0 ? "" : command_table::HelpOf(tCommand, word));
}

#endif
