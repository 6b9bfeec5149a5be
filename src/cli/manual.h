// Manual: what a command's reference pages (its man page and Markdown page)
// say beyond its help: more description, sections of their own, examples and
// other pages to read. Help never shows any of it, so --help stays short
// while the pages, generated from the same command tree, tell the whole
// story.
//
// Texts are written as a long description is: lines of a paragraph one after
// the other, an empty line between paragraphs, and lines indented by blanks
// or a tab (commands to type, messages) shown as they are.
#pragma once

#include <string>
#include <vector>

namespace cli {

// A term and what it means: a value a flag takes, a variable, a file, an
// exit status.
struct Definition {
  // The term's names: a value with its aliases ("md", "markdown"), or one
  // name.
  std::vector<std::string> names;
  // One paragraph.
  std::string meaning;
};
using Definitions = std::vector<Definition>;

// A part of a section, each member optional: a subheading, text, then a list
// of definitions.
struct Passage {
  std::string subheading;
  std::string text;
  Definitions definitions;
};

// A section of its own, after the options: "Authentication", "Environment".
// The heading is written in sentence case (the man page writes it upper
// case). A section that holds no text and no definition is left out.
struct Section {
  std::string heading;
  std::vector<Passage> passages;
};

// Command lines to type, and what they do.
struct Example {
  std::string purpose;   // one paragraph
  std::string commands;  // one command a line, as typed
};

struct Manual {
  // The description of the command on its pages, after the help's long
  // description (in its place when there is none).
  std::string description;
  std::vector<Section> sections;
  std::vector<Example> examples;
  // Pages of other programs to read, as "name(section)": "ssh(1)".
  std::vector<std::string> seeAlso;
};

// Whether a section has something to say (a non-empty text or a
// definition in one of its passages).
bool HasContent(const Section& section);

}  // namespace cli
