// Reading a play file: split each line into words, know the step by its
// first word and check its number of words, so a mistyped file stops before
// anything is played.
#include "play_file.h"

#include <cstdlib>

namespace {

// One row per step a play file may hold. PlayFile_Parse finds the row by name and holds the word
// count to its bounds, both inclusive; PlayFile_ActionName goes the other way, from action to
// name.
struct ActionForm {
  const char *name;
  PlayAction action;
  size_t least, most;  // words after the name
};
// An action needs a row here to be readable from a file and to have a name in messages. The checks
// further down index words by position, so lowering a least value can let them read past the end.
const ActionForm kForms[] = {
    {"menu", PlayAction::Menu, 2, 4},     {"set", PlayAction::Set, 3, 3},   {"type", PlayAction::Type, 3, 3},   {"key", PlayAction::Key, 3, 3},   {"select", PlayAction::Select, 3, 3},
    {"click", PlayAction::Click, 2, 2},   {"answer", PlayAction::Answer, 2, 3}, {"maybe", PlayAction::Maybe, 2, 3}, {"wait", PlayAction::Wait, 0, 0},
    {"close", PlayAction::Close, 1, 1},   {"shot", PlayAction::Shot, 2, 2},   {"render", PlayAction::Render, 2, 2},
    {"read", PlayAction::Read, 3, 3},
    {"list", PlayAction::List, 0, 0},
    {"scroll", PlayAction::Scroll, 3, 3}, {"last", PlayAction::Last, 3, 3}, {"title", PlayAction::Title, 3, 3},
    {"check", PlayAction::Check, 1, 1},   {"look", PlayAction::Look, 2, 4},
};

// The words of one line; false with the reason when a quote stays open.
bool split(const std::string &line, std::vector<std::string> *words, std::string *why) {
  size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      at++;
      continue;
    }
    // A # starts a comment only where a word could start: a#b stays one word, and a # inside
    // quotes is text.
    if (c == '#') break;
    std::string word;
    // A quote opens a quoted word only at the word's start; further in it is an ordinary
    // character, so a"b stays as written. An empty pair "" counts as a word of no characters.
    if (c == '"') {
      at++;
      bool closed = false;
      while (at < line.size()) {
        const char d = line[at++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && at < line.size() && (line[at] == '"' || line[at] == '\\')) {
          word += line[at++];
          continue;
        }
        word += d;
      }
      if (!closed) {
        *why = "a quoted word is not closed";
        return false;
      }
    } else {
      while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') word += line[at++];
    }
    words->push_back(word);
  }
  return true;
}

}  // namespace

const char *PlayFile_ActionName(PlayAction action) {
  for (const ActionForm &f : kForms)
    if (f.action == action) return f.name;
  return "?";
}

// Stops at the first bad line; *steps then holds the steps read before it, and *error is written
// only on failure.
bool PlayFile_Parse(const std::string &text, std::vector<PlayStep> *steps, std::string *error) {
  steps->clear();
  int number = 0;
  size_t begin = 0;
  // The <= lets a text that is empty or ends in a newline run one last, empty line, which adds no
  // step.
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    number++;
    begin = end + 1;
    std::vector<std::string> words;
    std::string why;
    // The number checks below read words as C strings, which end at a zero byte: what followed it
    // would go unchecked.
    if (line.find('\0') != std::string::npos)
      why = "the line holds a zero byte";
    else
      split(line, &words, &why);
    if (!why.empty()) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    // Blank and comment lines are passed over but already counted, so messages give the line as an
    // editor shows it.
    if (words.empty()) continue;
    const ActionForm *form = nullptr;
    for (const ActionForm &f : kForms)
      if (words[0] == f.name) form = &f;
    if (!form) {
      *error = "line " + std::to_string(number) + ": unknown step \"" + words[0] + "\"";
      return false;
    }
    PlayStep step;
    step.line = number;
    step.action = form->action;
    step.words.assign(words.begin() + 1, words.end());
    // Must precede the checks below, which rely on words[1] and words[2] being there.
    if (step.words.size() < form->least || step.words.size() > form->most) {
      *error = "line " + std::to_string(number) + ": \"" + form->name + "\" takes " + std::to_string(form->least) +
               (form->most != form->least ? " to " + std::to_string(form->most) : std::string()) + " words, not " +
               std::to_string(step.words.size());
      return false;
    }
    if (step.action == PlayAction::Answer || step.action == PlayAction::Maybe) {
      char *rest = nullptr;
      const long button = std::strtol(step.words[1].c_str(), &rest, 10);
      // strtol gives 0 for an empty word with *rest at its end, hence the separate test; "2x"
      // fails on the rest, and an overflowing number on the range.
      if (step.words[1].empty() || *rest != '\0' || button < 0 || button > 99) {
        *error = "line " + std::to_string(number) + ": \"" + form->name +
                 "\" takes the popup's title, then a button number, not \"" + step.words[1] + "\"";
        return false;
      }
    }
    if (step.action == PlayAction::Scroll && step.words[2] != "bar" && step.words[2] != "wheel") {
      *error = "line " + std::to_string(number) + ": \"scroll\" takes bar or wheel, not \"" + step.words[2] + "\"";
      return false;
    }
    // Words 1 and 2 are dy and dx, and either may be negative; word 0 is the panel.
    if (step.action == PlayAction::Title)
      for (size_t k = 1; k < 3; k++) {
        char *rest = nullptr;
        const long pixels = std::strtol(step.words[k].c_str(), &rest, 10);
        if (step.words[k].empty() || *rest != '\0' || pixels < -4000 || pixels > 4000) {
          *error = "line " + std::to_string(number) + ": \"title\" takes pixels, not \"" + step.words[k] + "\"";
          return false;
        }
      }
    steps->push_back(step);
    if (end == text.size()) break;
  }
  return true;
}
