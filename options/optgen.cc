// optgen: turns the option table declaration (options/options.tbl) into the
// constant table of the driver. It checks the declaration (every spelling
// declared once, every reference resolved, the stated counts, the size of
// the base table apart from Kiln's additions, the rings closed, the alias
// rules), sorts the rows by spelling and derives the columns that the lookup
// depends on, then writes two files: the table source and the header with
// the enum of row names and the counts.
//
// Usage: optgen options.tbl options-table.cc   (the header is written beside
// the source as options-enum.h).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The base table: the toolchain's own rows and enumerations. Kiln's additions
// follow the "additions" marker of options.tbl and are counted apart.
constexpr unsigned base_row_count = 1294;
constexpr unsigned base_enum_count = 14;
const char *const language_names[] = {"Ada",  "AdaSCIL", "AdaWhy", "C",   "C++",  "D",
                                      "Fortran", "Go", "Java",  "LTO", "ObjC", "ObjC++"};

[[noreturn]] void fail(const std::string &message) {
  std::cerr << "optgen: " << message << "\n";
  std::exit(1);
}

// One line of the declaration, split into words; a quoted word keeps its
// blanks and loses its quotes ("\"" and "\\" escape).
struct line {
  int number;
  bool indented;
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

std::vector<line> read_lines(const char *path) {
  std::ifstream in(path);
  if (!in)
    fail(std::string("cannot open ") + path);
  std::vector<line> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    line l{number, !text.empty() && (text[0] == ' ' || text[0] == '\t'), {}, {}};
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ' || text[i] == '\t') {
        ++i;
        continue;
      }
      if (text[i] == '#')
        break;
      std::string word;
      bool quoted = text[i] == '"';
      if (quoted) {
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\' && i + 1 < text.size())
            ++i;
          word += text[i];
        }
        if (i == text.size())
          fail("line " + std::to_string(number) + ": unterminated quote");
        ++i;
      } else {
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
          word += text[i++];
      }
      l.words.push_back(word);
      l.quoted.push_back(quoted);
    }
    if (!l.words.empty())
      lines.push_back(l);
  }
  return lines;
}

enum class arg_style { none, joined, joined_optional, joined_or_separate, separate };

struct alias_decl {
  std::string target;  // empty for "ignore"
  std::optional<std::string> argument, negative_argument;
  bool if_separate = false, negates = false;
};

struct member_decl {
  std::string name, type, kind;
  int64_t value = 0;
  bool one_bit_each = false;
};

struct row {
  std::string spelling;
  std::string row_class;  // driver, common, target, language
  arg_style style = arg_style::none;
  uint32_t languages = 0;
  bool also_common = false;
  std::optional<std::string> help, missing_arg_message, use_warning;
  std::optional<alias_decl> alias;
  bool disabled = false, driver_rejects = false, driver_takes_no_argument = false;
  bool unsigned_argument = false, no_negative_form = false, not_recorded = false;
  std::optional<member_decl> member;
  int enum_index = -1;
  int line = 0;
  bool added = false;  // declared after the additions marker

  bool takes_joined() const {
    return style == arg_style::joined || style == arg_style::joined_optional ||
           style == arg_style::joined_or_separate;
  }
  bool takes_separate() const {
    return style == arg_style::separate || style == arg_style::joined_or_separate;
  }
  bool takes_argument() const { return style != arg_style::none; }
  bool wfm() const {
    return spelling.size() > 1 && (spelling[1] == 'W' || spelling[1] == 'f' || spelling[1] == 'm');
  }
};

struct enum_value {
  std::string text;
  int32_t value;
  bool driver_only;
};

struct enum_decl {
  int index = -1;
  int width = 0;
  std::vector<std::string> spellings;
  std::optional<std::string> heading, unknown_message;
  std::vector<enum_value> values;
  bool added = false;
};

struct table {
  std::map<std::string, row> rows;
  std::vector<enum_decl> enums;
  std::vector<std::vector<std::string>> rings;
  std::vector<std::pair<std::string, std::string>> ring_pointers;  // A -> B
};

std::string where(const line &l) { return "line " + std::to_string(l.number) + ": "; }

arg_style parse_style(const line &l, const std::string &word) {
  if (word == "no-argument") return arg_style::none;
  if (word == "joined") return arg_style::joined;
  if (word == "joined-optional") return arg_style::joined_optional;
  if (word == "joined-or-separate") return arg_style::joined_or_separate;
  if (word == "separate") return arg_style::separate;
  fail(where(l) + "unknown argument style " + word);
}

uint32_t language_bit(const line &l, const std::string &name) {
  for (unsigned i = 0; i < std::size(language_names); ++i)
    if (name == language_names[i])
      return 1u << i;
  fail(where(l) + "unknown language " + name);
}

// A section's header may end in "(N)": the number of entries it declares.
std::optional<size_t> stated_count(std::vector<std::string> &words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &w = words[i];
    if (w.size() > 2 && w.front() == '(' && w.back() == ')' &&
        w.find_first_not_of("0123456789", 1) == w.size() - 1) {
      size_t n = std::stoul(w.substr(1));
      words.erase(words.begin() + i);
      return n;
    }
  }
  return std::nullopt;
}

class parser {
 public:
  explicit parser(std::vector<line> lines) : lines_(std::move(lines)) {}

  table parse() {
    size_t i = 0;
    while (i < lines_.size()) {
      line header = lines_[i++];
      if (header.indented)
        fail(where(header) + "body line outside a section");
      std::vector<line> body;
      while (i < lines_.size() && lines_[i].indented)
        body.push_back(lines_[i++]);
      std::optional<size_t> count = stated_count(header.words);
      size_t entries = section(header, body);
      if (count && *count != entries)
        fail(where(header) + "states " + std::to_string(*count) + " entries but has " +
             std::to_string(entries));
    }
    return std::move(table_);
  }

 private:
  std::vector<line> lines_;
  table table_;
  bool in_additions_ = false;

  row &existing(const line &l, const std::string &spelling) {
    auto it = table_.rows.find(spelling);
    if (it == table_.rows.end())
      fail(where(l) + "no row " + spelling);
    return it->second;
  }

  static std::vector<std::string> body_words(const std::vector<line> &body) {
    std::vector<std::string> words;
    for (const line &l : body)
      words.insert(words.end(), l.words.begin(), l.words.end());
    return words;
  }

  // Applies `set` to every row named in the body; returns their number.
  template <typename F>
  size_t for_each_named_row(const std::vector<line> &body, F set) {
    size_t n = 0;
    for (const line &l : body)
      for (const std::string &spelling : l.words) {
        set(l, existing(l, spelling));
        ++n;
      }
    return n;
  }

  size_t section(const line &h, const std::vector<line> &body) {
    const std::string &kind = h.words[0];
    if (kind == "additions") {
      if (h.words.size() != 1 || !body.empty() || in_additions_)
        fail(where(h) + "the additions marker stands alone, once");
      in_additions_ = true;
      return 0;
    }
    if (kind == "rows") return rows_section(h, body);
    if (kind == "also-common")
      return for_each_named_row(body, [](const line &, row &r) { r.also_common = true; });
    if (kind == "aliases") return aliases_section(body);
    if (kind == "missing-argument" || kind == "use-warning") {
      if (h.words.size() != 2 || !h.quoted[1])
        fail(where(h) + kind + " needs one quoted message");
      std::string message = h.words[1];
      bool missing = kind == "missing-argument";
      return for_each_named_row(body, [&](const line &l, row &r) {
        std::optional<std::string> &slot = missing ? r.missing_arg_message : r.use_warning;
        if (slot)
          fail(where(l) + r.spelling + " has two " + kind + " messages");
        slot = message;
      });
    }
    if (kind == "driver-rejects")
      return for_each_named_row(body, [](const line &, row &r) { r.driver_rejects = true; });
    if (kind == "driver-takes-no-argument")
      return for_each_named_row(body,
                                [](const line &, row &r) { r.driver_takes_no_argument = true; });
    if (kind == "disabled")
      return for_each_named_row(body, [](const line &, row &r) { r.disabled = true; });
    if (kind == "unsigned-argument")
      return for_each_named_row(body, [](const line &, row &r) { r.unsigned_argument = true; });
    if (kind == "no-negative-form")
      return for_each_named_row(body, [](const line &, row &r) { r.no_negative_form = true; });
    if (kind == "not-recorded")
      return for_each_named_row(body, [](const line &, row &r) { r.not_recorded = true; });
    if (kind == "member") return member_section(h, body);
    if (kind == "enum") return enum_section(h, body);
    if (kind == "rings") return rings_section(body);
    if (kind == "help") return help_section(body);
    fail(where(h) + "unknown section " + kind);
  }

  size_t rows_section(const line &h, const std::vector<line> &body) {
    if (h.words.size() < 3)
      fail(where(h) + "rows needs a class and a style");
    const std::string &row_class = h.words[1];
    if (row_class != "driver" && row_class != "common" && row_class != "target" &&
        row_class != "language")
      fail(where(h) + "unknown class " + row_class);
    arg_style style = parse_style(h, h.words[2]);
    uint32_t languages = 0;
    for (size_t i = 3; i < h.words.size(); ++i)
      languages |= language_bit(h, h.words[i]);
    if (row_class != "language" && languages)
      fail(where(h) + "only language rows carry languages");
    size_t n = 0;
    for (const line &l : body)
      for (const std::string &spelling : l.words) {
        if (spelling.size() < 2 || spelling[0] != '-')
          fail(where(l) + "bad spelling " + spelling);
        if (table_.rows.count(spelling))
          fail(where(l) + spelling + " declared twice");
        row r;
        r.spelling = spelling;
        r.row_class = row_class;
        r.style = style;
        r.languages = languages;
        r.line = l.number;
        r.added = in_additions_;
        table_.rows.emplace(spelling, r);
        ++n;
      }
    return n;
  }

  size_t aliases_section(const std::vector<line> &body) {
    for (const line &l : body) {
      if (l.words.size() < 2)
        fail(where(l) + "an alias needs a source and a target");
      row &source = existing(l, l.words[0]);
      if (source.alias)
        fail(where(l) + source.spelling + " aliased twice");
      alias_decl a;
      if (l.words[1] != "ignore")
        a.target = existing(l, l.words[1]).spelling;
      for (size_t i = 2; i < l.words.size(); ++i) {
        if (l.quoted[i]) {
          (a.argument ? a.negative_argument : a.argument) = l.words[i];
        } else if (l.words[i] == "if-separate") {
          a.if_separate = true;
        } else if (l.words[i] == "negates") {
          a.negates = true;
        } else {
          fail(where(l) + "unknown alias word " + l.words[i]);
        }
      }
      source.alias = a;
    }
    return body.size();
  }

  size_t member_section(const line &h, const std::vector<line> &body) {
    if (h.words.size() < 4)
      fail(where(h) + "member needs a name, a type and a kind");
    member_decl m;
    m.name = h.words[1];
    m.type = h.words[2];
    m.kind = h.words[3];
    if (m.type != "int" && m.type != "text" && m.type != "wide")
      fail(where(h) + "unknown member type " + m.type);
    static const std::set<std::string> kinds = {"flag", "equals", "set-mask", "clear-mask",
                                                "string"};
    if (!kinds.count(m.kind))
      fail(where(h) + "unknown member kind " + m.kind);
    if (h.words.size() > 4) {
      if (h.words[4] == "one-bit-each")
        m.one_bit_each = true;
      else
        m.value = std::stoll(h.words[4]);
    }
    if ((m.kind == "string") != (m.type == "text"))
      fail(where(h) + "text members, and only they, are set by string");
    int bit = 0;
    return for_each_named_row(body, [&](const line &l, row &r) {
      if (r.member)
        fail(where(l) + r.spelling + " names two members");
      r.member = m;
      if (m.one_bit_each) {
        if (bit >= 64)
          fail(where(l) + "more than 64 bits in " + m.name);
        r.member->value = int64_t(uint64_t(1) << bit++);
      }
    });
  }

  size_t enum_section(const line &h, const std::vector<line> &body) {
    enum_decl e;
    e.index = std::stoi(h.words.at(1));
    e.added = in_additions_;
    for (size_t i = 2; i < h.words.size(); ++i) {
      const std::string &w = h.words[i];
      if (w == "width" && i + 1 < h.words.size()) {
        e.width = std::stoi(h.words[++i]);
      } else if (w == "heading" && i + 1 < h.words.size() && h.quoted[i + 1]) {
        e.heading = h.words[++i];
      } else if (w == "unknown" && i + 1 < h.words.size() && h.quoted[i + 1]) {
        e.unknown_message = h.words[++i];
      } else if (w == "for") {
        while (i + 1 < h.words.size() && !h.quoted[i + 1] && h.words[i + 1][0] == '-') {
          row &r = existing(h, h.words[++i]);
          if (r.enum_index >= 0)
            fail(where(h) + r.spelling + " has two enumerations");
          r.enum_index = e.index;
          e.spellings.push_back(r.spelling);
        }
      } else {
        fail(where(h) + "unknown enum word " + w);
      }
    }
    if (e.width != 1 && e.width != 4)
      fail(where(h) + "an enumerated member is 1 or 4 bytes wide");
    for (const std::string &w : body_words(body)) {
      size_t eq = w.rfind('=');
      if (eq == std::string::npos || eq == 0)
        fail(where(h) + "bad enumerated value " + w);
      std::string value = w.substr(eq + 1);
      bool driver_only = false;
      if (size_t slash = value.find('/'); slash != std::string::npos) {
        if (value.substr(slash) != "/driver-only")
          fail(where(h) + "bad enumerated flag in " + w);
        driver_only = true;
        value.resize(slash);
      }
      e.values.push_back({w.substr(0, eq), int32_t(std::stol(value)), driver_only});
    }
    for (size_t i = 1; i < e.values.size(); ++i)
      if (!(e.values[i - 1].text < e.values[i].text))
        fail(where(h) + "enumerated texts out of byte order at " + e.values[i].text);
    table_.enums.push_back(e);
    return e.values.size();
  }

  size_t rings_section(const std::vector<line> &body) {
    for (const line &l : body) {
      if (l.words.size() == 3 && l.words[1] == "->") {
        table_.ring_pointers.emplace_back(existing(l, l.words[0]).spelling,
                                          existing(l, l.words[2]).spelling);
        continue;
      }
      if (l.words.size() < 2)
        fail(where(l) + "a ring has at least two rows");
      for (const std::string &spelling : l.words)
        existing(l, spelling);
      table_.rings.push_back(l.words);
    }
    return body.size();
  }

  size_t help_section(const std::vector<line> &body) {
    for (const line &l : body) {
      if (l.words.size() != 2 || !l.quoted[1])
        fail(where(l) + "help takes a spelling and a quoted text");
      row &r = existing(l, l.words[0]);
      if (r.help)
        fail(where(l) + r.spelling + " has two help texts");
      r.help = l.words[1];
    }
    return body.size();
  }
};

// The derived table, rows in spelling order.
// OPTION_NONE and OPTION_IGNORE follow the last row.
struct derived_row {
  const row *r;
  uint32_t flag_bits = 0;
  unsigned shorter_prefix = 0;
  int32_t negation_next = -1;
  unsigned alias_index = 0;
};

constexpr uint32_t CLASS_WARNING = 0x20000, CLASS_OPTIMIZATION = 0x40000,
                   CLASS_DRIVER = 0x80000, CLASS_TARGET = 0x100000, CLASS_COMMON = 0x200000,
                   ARG_JOINED = 0x400000, ARG_SEPARATE = 0x800000, NOT_RECORDED = 0x2000000;

uint32_t flag_bits_of(const row &r) {
  uint32_t bits = r.languages;
  if (r.row_class == "driver") bits |= CLASS_DRIVER;
  if (r.row_class == "common" || r.also_common) bits |= CLASS_COMMON;
  if (r.row_class == "target") bits |= CLASS_TARGET;
  if (r.row_class == "common" && r.spelling.compare(0, 2, "-W") == 0) bits |= CLASS_WARNING;
  if (r.row_class == "common" && r.spelling.compare(0, 2, "-O") == 0) bits |= CLASS_OPTIMIZATION;
  if (r.takes_joined()) bits |= ARG_JOINED;
  if (r.takes_separate()) bits |= ARG_SEPARATE;
  if (r.not_recorded) bits |= NOT_RECORDED;
  return bits;
}

size_t added_row_count(const table &t) {
  size_t n = 0;
  for (const auto &[spelling, r] : t.rows)
    n += r.added;
  return n;
}

std::vector<derived_row> derive(const table &t) {
  size_t base_rows = t.rows.size() - added_row_count(t);
  if (base_rows != base_row_count)
    fail("the base table has " + std::to_string(base_rows) + " rows, not " +
         std::to_string(base_row_count));
  const unsigned option_none = unsigned(t.rows.size());
  const unsigned option_ignore = option_none + 2;
  // std::map orders std::string keys by byte value: the table's order.
  std::vector<derived_row> rows;
  std::map<std::string, unsigned> index;
  for (const auto &[spelling, r] : t.rows) {
    index[spelling] = unsigned(rows.size());
    rows.push_back({&r, flag_bits_of(r), option_none, -1, option_none});
  }
  for (unsigned i = 0; i < rows.size(); ++i) {
    const std::string &s = rows[i].r->spelling;
    if (s.size() - 1 > 255)
      fail(s + " is too long for spelling_length");
    for (unsigned j = i; j-- > 0;) {
      const std::string &p = rows[j].r->spelling;
      if ((rows[j].flag_bits & ARG_JOINED) && s.compare(0, p.size(), p) == 0) {
        rows[i].shorter_prefix = j;
        break;
      }
    }
    if (rows[i].r->alias)
      rows[i].alias_index =
          rows[i].r->alias->target.empty() ? option_ignore : index.at(rows[i].r->alias->target);
  }
  // Cancellation rings: the declared rings in their order, every other "-W",
  // "-f" or "-m" row with a "no-" form alone on its own.
  for (derived_row &d : rows)
    if (d.r->wfm() && !d.r->no_negative_form)
      d.negation_next = int32_t(&d - rows.data());
  std::set<std::string> on_a_ring;
  for (const std::vector<std::string> &ring : t.rings)
    for (size_t k = 0; k < ring.size(); ++k) {
      if (!on_a_ring.insert(ring[k]).second)
        fail(ring[k] + " is on two rings");
      rows[index.at(ring[k])].negation_next = int32_t(index.at(ring[(k + 1) % ring.size()]));
    }
  for (const auto &[from, to] : t.ring_pointers) {
    if (on_a_ring.count(from) || !on_a_ring.count(to))
      fail(from + " -> " + to + " must point from outside into a ring");
    rows[index.at(from)].negation_next = int32_t(index.at(to));
  }
  return rows;
}

// The alias rules that decoding relies on, checked once here.
void check_aliases(const std::vector<derived_row> &rows) {
  for (const derived_row &d : rows) {
    const row &r = *d.r;
    if (!r.alias)
      continue;
    const alias_decl &a = *r.alias;
    auto bad = [&](const std::string &why) { fail("alias " + r.spelling + ": " + why); };
    if (a.negative_argument && !a.argument)
      bad("a negative argument needs a positive one");
    if (a.argument && a.negates)
      bad("an alias argument and an inverted polarity do not mix");
    if (a.if_separate && !r.takes_separate())
      bad("if-separate on a row without a separate argument");
    if (a.target.empty())
      continue;
    const row &target = *rows[d.alias_index].r;
    if (target.alias && !target.alias->if_separate)
      bad("the target is an alias itself");
    if (r.wfm() && !r.no_negative_form && !a.negative_argument && target.no_negative_form)
      bad("a negative form would reach a target that refuses one");
    if (r.use_warning && target.use_warning)
      bad("both rows carry a use warning");
    bool gives_argument = r.takes_argument() || a.argument;
    if (!gives_argument && target.takes_argument() && target.style != arg_style::joined_optional)
      bad("the target needs an argument that the alias cannot give");
    if (gives_argument && !target.takes_argument())
      bad("the target takes no argument");
  }
}

void check_members(const std::vector<derived_row> &rows) {
  for (const derived_row &d : rows) {
    const row &r = *d.r;
    if (r.member && r.member->kind == "string" && !r.takes_argument())
      fail(r.spelling + " sets a text member but takes no argument");
    if (r.member && r.enum_index >= 0)
      fail(r.spelling + " is enumerated and names a member");
    if (r.enum_index >= 0 && !r.takes_joined())
      fail(r.spelling + " is enumerated but takes no joined argument");
    if (r.unsigned_argument && r.enum_index >= 0)
      fail(r.spelling + " is both enumerated and unsigned");
  }
}

std::string c_string(const std::optional<std::string> &text) {
  if (!text)
    return "nullptr";
  std::string out = "\"";
  for (char c : *text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// The enum name of a row: OPT_ and the spelling without its first "-", with
// "-" written as "_" and other punctuation spelled out.
std::string enum_name(const std::string &spelling) {
  std::string name = "OPT_";
  for (char c : spelling.substr(1)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
    else if (c == '-') name += '_';
    else if (c == '=') name += "_eq";
    else if (c == '+') name += "_plus";
    else if (c == '#') name += "_hash";
    else if (c == ',') name += "_comma";
    else if (c == ':') name += "_colon";
    else if (c == '.') name += "_dot";
    else fail("no enum spelling for a character of " + spelling);
  }
  return name;
}

const char *var_kind(const row &r) {
  if (r.enum_index >= 0) return "VAR_ENUM";
  if (!r.member) return "VAR_FLAG";
  const std::string &k = r.member->kind;
  if (k == "flag") return "VAR_FLAG";
  if (k == "equals") return "VAR_EQUALS";
  if (k == "set-mask") return "VAR_SET_MASK";
  if (k == "clear-mask") return "VAR_CLEAR_MASK";
  return "VAR_STRING";
}

void write_header(const std::vector<derived_row> &rows, const table &t,
                  const std::string &path) {
  std::ofstream out(path);
  out << "// Generated by optgen from options/options.tbl: the name of every row and\n"
         "// the sizes of the table.\n"
         "#pragma once\n\n"
      << "// The toolchain's own rows and enumerations, and Kiln's additions to them.\n"
      << "constexpr unsigned cl_base_options_count = " << base_row_count << ";\n"
      << "constexpr unsigned cl_added_options_count = " << rows.size() - base_row_count << ";\n"
      << "constexpr unsigned cl_base_enums_count = " << base_enum_count << ";\n"
      << "constexpr unsigned cl_added_enums_count = " << t.enums.size() - base_enum_count
      << ";\n\nenum opt_code : unsigned {\n";
  std::set<std::string> names;
  for (unsigned i = 0; i < rows.size(); ++i) {
    std::string name = enum_name(rows[i].r->spelling);
    if (!names.insert(name).second)
      fail("two rows are named " + name);
    out << "  " << name << " = " << i << ",  // " << rows[i].r->spelling << "\n";
  }
  out << "};\n";
  if (!out)
    fail("cannot write " + path);
}

void write_source(const std::vector<derived_row> &rows, const table &t, const std::string &path) {
  std::ofstream out(path);
  out << "// Generated by optgen from options/options.tbl. Do not edit.\n"
         "#include <cstddef>\n#include <type_traits>\n\n"
         "#include \"options/options.h\"\n#include \"options/opts.h\"\n\n";
  std::map<std::string, std::string> member_types;
  for (const derived_row &d : rows)
    if (d.r->member) {
      auto [it, fresh] = member_types.emplace(d.r->member->name, d.r->member->type);
      if (!fresh && it->second != d.r->member->type)
        fail("member " + d.r->member->name + " declared with two types");
    }
  for (const auto &[name, type] : member_types) {
    const char *cxx = type == "int" ? "int" : type == "text" ? "const char *" : "uint64_t";
    out << "static_assert(std::is_same_v<decltype(kiln_options::" << name << "), " << cxx
        << ">, \"" << name << " is declared as " << type << " in options.tbl\");\n";
  }
  out << "\nconst cl_option cl_options[cl_options_count] = {\n";
  for (const derived_row &d : rows) {
    const row &r = *d.r;
    std::optional<std::string> alias_arg, neg_alias_arg;
    if (r.alias) {
      alias_arg = r.alias->argument;
      neg_alias_arg = r.alias->negative_argument;
    }
    bool wide = r.member && r.member->type == "wide";
    out << "  {" << c_string(r.spelling) << ", " << c_string(r.help) << ", "
        << c_string(r.missing_arg_message) << ", " << c_string(r.use_warning) << ", "
        << c_string(alias_arg) << ", " << c_string(neg_alias_arg) << ", " << d.alias_index
        << ", " << d.shorter_prefix << ", " << r.spelling.size() - 1 << ", " << d.negation_next
        << ", 0x" << std::hex << d.flag_bits << std::dec << ",\n   " << r.disabled << ", 0, "
        << (r.alias && r.alias->if_separate) << ", " << (r.alias && r.alias->negates) << ", "
        << r.driver_takes_no_argument << ", " << r.driver_rejects << ", " << r.no_negative_form
        << ", " << (r.style == arg_style::joined_optional) << ", " << r.unsigned_argument << ", "
        << wide << ", 0, 0, "
        << (r.member ? "offsetof(kiln_options, " + r.member->name + ")" : "NO_VARIABLE") << ", "
        << std::max(r.enum_index, 0) << ", " << var_kind(r) << ", "
        << (r.member ? r.member->value : 0) << "},\n";
  }
  out << "};\n\n";
  out << "const uint16_t cl_added_options[cl_added_options_count + 1] = {";
  for (const derived_row &d : rows)
    if (d.r->added)
      out << &d - rows.data() << ", ";
  out << "0};\n\n";
  std::vector<const enum_decl *> enums(t.enums.size());
  for (const enum_decl &e : t.enums) {
    if (e.index < 0 || size_t(e.index) >= enums.size() || enums[e.index])
      fail("enumerations must be numbered 0 to " + std::to_string(enums.size() - 1) + " once");
    enums[e.index] = &e;
  }
  for (const enum_decl *e : enums) {
    out << "static const cl_enum_arg cl_enum_" << e->index << "_values[] = {\n";
    for (const enum_value &v : e->values)
      out << "  {" << c_string(v.text) << ", " << v.value << ", "
          << (v.driver_only ? "ENUMARG_DRIVER_ONLY" : "0") << "},\n";
    out << "  {nullptr, 0, 0},\n};\n";
  }
  out << "\nconst cl_enum_descriptor cl_enums[cl_enums_count] = {\n";
  for (const enum_decl *e : enums) {
    const char *type = e->width == 1 ? "unsigned char" : "int";
    out << "  {" << c_string(e->heading) << ", " << c_string(e->unknown_message) << ", cl_enum_"
        << e->index << "_values, " << e->width << ", cl_enum_set<" << type << ">, cl_enum_get<"
        << type << ">},\n";
  }
  out << "};\n";
  if (!out)
    fail("cannot write " + path);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    fail("usage: optgen options.tbl options-table.cc");
  table t = parser(read_lines(argv[1])).parse();
  size_t base_enums = 0;
  for (const enum_decl &e : t.enums)
    if (!e.added) {
      ++base_enums;
      if (e.index >= int(base_enum_count))
        fail("enumeration " + std::to_string(e.index) +
             " of the base table is numbered as an addition");
    }
  if (base_enums != base_enum_count)
    fail("the base table declares " + std::to_string(base_enums) + " enumerations, not " +
         std::to_string(base_enum_count));
  std::vector<derived_row> rows = derive(t);
  check_aliases(rows);
  check_members(rows);
  std::string source = argv[2];
  std::string header = source.substr(0, source.find_last_of('/') + 1) + "options-enum.h";
  write_header(rows, t, header);
  write_source(rows, t, source);
  return 0;
}
