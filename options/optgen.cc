// optgen: turns the option table declaration (options/options.tbl, one
// record per option) into the constant table of the driver. It checks the
// declaration (every spelling declared once, every reference resolved, the
// rings closed, the alias rules, the member types), sorts the rows by
// spelling and derives the columns that the lookup depends on and the
// counts, then writes two files: the table source (rows, enumeration
// descriptors, language names) and the header with the enum of row names
// and the counts.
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
  std::optional<int> bit;  // "bit N": the mask 1 << N, unique in the member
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
  std::optional<std::string> ring_next, ring_into;
  int line = 0;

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
  int line = 0;
  std::optional<std::string> heading, unknown_message;
  std::vector<enum_value> values;
};

struct table {
  std::vector<std::string> languages;  // in bit order
  std::map<std::string, row> rows;
  std::vector<enum_decl> enums;
};

std::string where(const line &l) { return "line " + std::to_string(l.number) + ": "; }

arg_style parse_style(const line &l, const std::string &word) {
  if (word == "no-argument")
    return arg_style::none;
  if (word == "joined")
    return arg_style::joined;
  if (word == "joined-optional")
    return arg_style::joined_optional;
  if (word == "joined-or-separate")
    return arg_style::joined_or_separate;
  if (word == "separate")
    return arg_style::separate;
  fail(where(l) + "unknown argument style " + word);
}

// The decimal number `word` (with an optional "-"), or a failure naming it.
int64_t integer(const line &l, const std::string &word) {
  size_t digits = word.size() > 1 && word[0] == '-' ? 1 : 0;
  if (word.size() == digits || word.size() > 18 ||
      word.find_first_not_of("0123456789", digits) != std::string::npos)
    fail(where(l) + "not a number: " + word);
  return std::stoll(word);
}

// The file is a list of items, each a line in column 0 with the indented
// lines below it: option records (the line starts with the spelling), the
// language names and the enumeration descriptors.
class parser {
 public:
  explicit parser(std::vector<line> lines) : lines_(std::move(lines)) {}

  table parse() {
    size_t i = 0;
    while (i < lines_.size()) {
      const line &head = lines_[i++];
      if (head.indented)
        fail(where(head) + "indented line outside a record");
      std::vector<line> body;
      while (i < lines_.size() && lines_[i].indented)
        body.push_back(lines_[i++]);
      if (head.words[0][0] == '-' && !head.quoted[0])
        record(head, body);
      else if (head.words[0] == "languages")
        languages(head, body);
      else if (head.words[0] == "enum")
        enum_descriptor(head, body);
      else
        fail(where(head) + "unknown item " + head.words[0]);
    }
    if (table_.languages.empty())
      fail("the table names no languages");
    return std::move(table_);
  }

 private:
  std::vector<line> lines_;
  table table_;

  void languages(const line &head, const std::vector<line> &body) {
    if (!table_.languages.empty())
      fail(where(head) + "languages named twice");
    if (!body.empty())
      fail(where(body[0]) + "languages take no indented lines");
    table_.languages.assign(head.words.begin() + 1, head.words.end());
    // The language bits of flag_bits lie below CLASS_WARNING, bit 17.
    if (table_.languages.empty() || table_.languages.size() > 16)
      fail(where(head) + "between 1 and 16 languages");
    for (size_t i = 0; i < table_.languages.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (table_.languages[i] == table_.languages[j])
          fail(where(head) + "language " + table_.languages[i] + " named twice");
  }

  uint32_t language_bit(const line &l, const std::string &name) const {
    for (size_t i = 0; i < table_.languages.size(); ++i)
      if (name == table_.languages[i])
        return 1u << i;
    fail(where(l) + "unknown language " + name);
  }

  void record(const line &head, const std::vector<line> &body) {
    if (head.words.size() < 3)
      fail(where(head) + "a record starts with a spelling, a class and a style");
    row r;
    r.spelling = head.words[0];
    r.line = head.number;
    if (r.spelling.size() < 2)
      fail(where(head) + "bad spelling " + r.spelling);
    if (table_.rows.count(r.spelling))
      fail(where(head) + r.spelling + " declared twice");
    r.row_class = head.words[1];
    if (r.row_class != "driver" && r.row_class != "common" && r.row_class != "target" &&
        r.row_class != "language")
      fail(where(head) + "unknown class " + r.row_class);
    r.style = parse_style(head, head.words[2]);
    if (table_.languages.empty() && head.words.size() > 3)
      fail(where(head) + "languages must be named before the records");
    for (size_t i = 3; i < head.words.size(); ++i)
      r.languages |= language_bit(head, head.words[i]);
    if (r.row_class != "language" && r.languages)
      fail(where(head) + "only language rows carry languages");
    std::set<std::string> seen;
    for (const line &l : body) {
      const std::string &fact = l.words[0];
      if (!seen.insert(fact).second)
        fail(where(l) + r.spelling + " has two " + fact + " lines");
      attribute(l, r);
    }
    table_.rows.emplace(r.spelling, std::move(r));
  }

  static const std::string &quoted_word(const line &l, const std::string &what) {
    if (l.words.size() != 2 || !l.quoted[1])
      fail(where(l) + what + " takes one quoted text");
    return l.words[1];
  }

  void attribute(const line &l, row &r) {
    const std::string &fact = l.words[0];
    if (fact == "alias")
      return alias(l, r);
    if (fact == "missing-argument") {
      r.missing_arg_message = quoted_word(l, fact);
      return;
    }
    if (fact == "use-warning") {
      r.use_warning = quoted_word(l, fact);
      return;
    }
    if (fact == "help") {
      r.help = quoted_word(l, fact);
      return;
    }
    if (fact == "member")
      return member(l, r);
    if (fact == "enum") {
      if (l.words.size() != 2)
        fail(where(l) + "enum takes a descriptor index");
      r.enum_index = int(integer(l, l.words[1]));
      if (r.enum_index < 0)
        fail(where(l) + "an enumeration index is not negative");
      return;
    }
    if (fact == "ring") {
      if (l.words.size() != 3 || (l.words[1] != "next" && l.words[1] != "into"))
        fail(where(l) + "ring takes \"next\" or \"into\" and a spelling");
      (l.words[1] == "next" ? r.ring_next : r.ring_into) = l.words[2];
      return;
    }
    if (fact == "flags")
      return flags(l, r);
    fail(where(l) + "unknown fact " + fact);
  }

  static void flags(const line &l, row &r) {
    const std::pair<const char *, bool row::*> names[] = {
        {"also-common", &row::also_common},
        {"not-recorded", &row::not_recorded},
        {"driver-rejects", &row::driver_rejects},
        {"driver-takes-no-argument", &row::driver_takes_no_argument},
        {"disabled", &row::disabled},
        {"unsigned-argument", &row::unsigned_argument},
        {"no-negative-form", &row::no_negative_form},
    };
    for (size_t i = 1; i < l.words.size(); ++i) {
      auto it = std::find_if(std::begin(names), std::end(names),
                             [&](const auto &n) { return l.words[i] == n.first; });
      if (it == std::end(names))
        fail(where(l) + "unknown flag " + l.words[i]);
      if (r.*(it->second))
        fail(where(l) + "flag " + l.words[i] + " given twice");
      r.*(it->second) = true;
    }
  }

  static void alias(const line &l, row &r) {
    if (l.words.size() < 2)
      fail(where(l) + "an alias needs a target");
    alias_decl a;
    if (l.words[1] != "ignore")
      a.target = l.words[1];
    for (size_t i = 2; i < l.words.size(); ++i) {
      if (l.quoted[i]) {
        if (a.negative_argument)
          fail(where(l) + "an alias has at most two arguments");
        (a.argument ? a.negative_argument : a.argument) = l.words[i];
      } else if (l.words[i] == "if-separate") {
        a.if_separate = true;
      } else if (l.words[i] == "negates") {
        a.negates = true;
      } else {
        fail(where(l) + "unknown alias word " + l.words[i]);
      }
    }
    r.alias = a;
  }

  static void member(const line &l, row &r) {
    if (l.words.size() < 4)
      fail(where(l) + "member needs a name, a type and a kind");
    member_decl m;
    m.name = l.words[1];
    m.type = l.words[2];
    m.kind = l.words[3];
    if (m.type != "int" && m.type != "text" && m.type != "wide")
      fail(where(l) + "unknown member type " + m.type);
    static const std::set<std::string> kinds = {"flag", "equals", "set-mask", "clear-mask",
                                                "string"};
    if (!kinds.count(m.kind))
      fail(where(l) + "unknown member kind " + m.kind);
    if ((m.kind == "string") != (m.type == "text"))
      fail(where(l) + "text members, and only they, are set by string");
    if (l.words.size() == 6 && l.words[4] == "bit") {
      m.bit = int(integer(l, l.words[5]));
      if (*m.bit < 0 || *m.bit >= 64)
        fail(where(l) + "a mask bit is 0 to 63");
      m.value = int64_t(uint64_t(1) << *m.bit);
    } else if (l.words.size() == 5) {
      m.value = integer(l, l.words[4]);
    } else if (l.words.size() != 4) {
      fail(where(l) + "member takes a value or \"bit N\" at most");
    }
    r.member = m;
  }

  void enum_descriptor(const line &h, const std::vector<line> &body) {
    enum_decl e;
    if (h.words.size() < 2)
      fail(where(h) + "enum needs an index");
    e.index = int(integer(h, h.words[1]));
    e.line = h.number;
    for (size_t i = 2; i < h.words.size(); ++i) {
      const std::string &w = h.words[i];
      if (w == "width" && i + 1 < h.words.size()) {
        e.width = int(integer(h, h.words[++i]));
      } else if (w == "heading" && i + 1 < h.words.size() && h.quoted[i + 1]) {
        e.heading = h.words[++i];
      } else if (w == "unknown" && i + 1 < h.words.size() && h.quoted[i + 1]) {
        e.unknown_message = h.words[++i];
      } else {
        fail(where(h) + "unknown enum word " + w);
      }
    }
    if (e.width != 1 && e.width != 4)
      fail(where(h) + "an enumerated member is 1 or 4 bytes wide");
    for (const line &l : body)
      for (const std::string &w : l.words) {
        size_t eq = w.rfind('=');
        if (eq == std::string::npos || eq == 0)
          fail(where(l) + "bad enumerated value " + w);
        std::string value = w.substr(eq + 1);
        bool driver_only = false;
        if (size_t slash = value.find('/'); slash != std::string::npos) {
          if (value.substr(slash) != "/driver-only")
            fail(where(l) + "bad enumerated flag in " + w);
          driver_only = true;
          value.resize(slash);
        }
        e.values.push_back({w.substr(0, eq), int32_t(integer(l, value)), driver_only});
      }
    if (e.values.empty())
      fail(where(h) + "an enumeration needs at least one text");
    for (size_t i = 1; i < e.values.size(); ++i)
      if (!(e.values[i - 1].text < e.values[i].text))
        fail(where(h) + "enumerated texts out of byte order at " + e.values[i].text);
    table_.enums.push_back(e);
  }
};

// The derived table, rows in spelling order.
struct derived_row {
  const row *r;
  uint32_t flag_bits = 0;
  unsigned shorter_prefix = 0;  // OPTION_NONE when none, set by derive
  int32_t negation_next = -1;
  unsigned alias_index = 0;  // OPTION_NONE when none, set by derive
};

constexpr uint32_t CLASS_WARNING = 0x20000, CLASS_OPTIMIZATION = 0x40000, CLASS_DRIVER = 0x80000,
                   CLASS_TARGET = 0x100000, CLASS_COMMON = 0x200000, ARG_JOINED = 0x400000,
                   ARG_SEPARATE = 0x800000, NOT_RECORDED = 0x2000000;

// The bits above as options/options.h names them: the generated table is
// compiled against that header and checks that both agree.
struct named_bit {
  const char *name;
  uint32_t value;
};
constexpr named_bit flag_bit_names[] = {
    {"CLASS_WARNING", CLASS_WARNING}, {"CLASS_OPTIMIZATION", CLASS_OPTIMIZATION},
    {"CLASS_DRIVER", CLASS_DRIVER},   {"CLASS_TARGET", CLASS_TARGET},
    {"CLASS_COMMON", CLASS_COMMON},   {"ARG_JOINED", ARG_JOINED},
    {"ARG_SEPARATE", ARG_SEPARATE},   {"NOT_RECORDED", NOT_RECORDED},
};

uint32_t flag_bits_of(const row &r) {
  uint32_t bits = r.languages;
  if (r.row_class == "driver")
    bits |= CLASS_DRIVER;
  if (r.row_class == "common" || r.also_common)
    bits |= CLASS_COMMON;
  if (r.row_class == "target")
    bits |= CLASS_TARGET;
  if (r.row_class == "common" && r.spelling.compare(0, 2, "-W") == 0)
    bits |= CLASS_WARNING;
  if (r.row_class == "common" && r.spelling.compare(0, 2, "-O") == 0)
    bits |= CLASS_OPTIMIZATION;
  if (r.takes_joined())
    bits |= ARG_JOINED;
  if (r.takes_separate())
    bits |= ARG_SEPARATE;
  if (r.not_recorded)
    bits |= NOT_RECORDED;
  return bits;
}

// Every spelling that a record names is a row, every enumeration index a
// descriptor, and every descriptor serves some row.
void check_references(const table &t) {
  auto known = [&](const row &r, const std::string &what, const std::string &spelling) {
    if (!t.rows.count(spelling))
      fail("line " + std::to_string(r.line) + ": " + r.spelling + ": " + what + " " + spelling +
           " is no row");
  };
  std::set<int> used_enums;
  for (const auto &[spelling, r] : t.rows) {
    if (r.alias && !r.alias->target.empty())
      known(r, "alias target", r.alias->target);
    if (r.ring_next)
      known(r, "ring", *r.ring_next);
    if (r.ring_into)
      known(r, "ring", *r.ring_into);
    if (r.enum_index >= 0)
      used_enums.insert(r.enum_index);
  }
  std::set<int> declared;
  for (const enum_decl &e : t.enums) {
    if (e.index < 0 || size_t(e.index) >= t.enums.size() || !declared.insert(e.index).second)
      fail("line " + std::to_string(e.line) + ": enumerations must be numbered 0 to " +
           std::to_string(t.enums.size() - 1) + " once");
    if (!used_enums.count(e.index))
      fail("line " + std::to_string(e.line) + ": no row uses enumeration " +
           std::to_string(e.index));
  }
  for (int index : used_enums)
    if (!declared.count(index))
      fail("no enumeration " + std::to_string(index));
}

// The rings are closed: the "ring next" links join their rows into cycles of
// at least two rows, each row reached from one other, and a "ring into" row
// points at a row of a cycle without being on one itself.
void check_rings(const table &t) {
  std::map<std::string, std::string> reached_from;
  for (const auto &[spelling, r] : t.rows) {
    if (r.ring_next && r.ring_into)
      fail(spelling + " is both on a ring and pointing into one");
    if (!r.ring_next)
      continue;
    const row &next = t.rows.at(*r.ring_next);
    if (!next.ring_next)
      fail(spelling + ": ring next " + next.spelling + ", which is on no ring");
    if (next.spelling == spelling)
      fail(spelling + ": a ring has at least two rows");
    auto [it, fresh] = reached_from.emplace(next.spelling, spelling);
    if (!fresh)
      fail(next.spelling + " follows both " + it->second + " and " + spelling + " on a ring");
  }
  for (const auto &[spelling, r] : t.rows)
    if (r.ring_into && !t.rows.at(*r.ring_into).ring_next)
      fail(spelling + ": ring into " + *r.ring_into + ", which is on no ring");
}

std::vector<derived_row> derive(const table &t) {
  if (t.rows.size() >= 0xffff - 4)
    fail("too many rows for the 16-bit indices");
  const unsigned option_none = unsigned(t.rows.size()), option_ignore = option_none + 2;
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
  // Cancellation rings: the declared rings, every other "-W", "-f" or "-m"
  // row with a "no-" form alone on its own.
  for (derived_row &d : rows) {
    const row &r = *d.r;
    if (r.ring_next)
      d.negation_next = int32_t(index.at(*r.ring_next));
    else if (r.ring_into)
      d.negation_next = int32_t(index.at(*r.ring_into));
    else if (r.wfm() && !r.no_negative_form)
      d.negation_next = int32_t(&d - rows.data());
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
  std::map<std::string, std::map<int, std::string>> bits;  // member -> bit -> row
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
    if (r.member && r.member->bit) {
      auto [it, fresh] = bits[r.member->name].emplace(*r.member->bit, r.spelling);
      if (!fresh)
        fail(r.spelling + " and " + it->second + " both take bit " +
             std::to_string(*r.member->bit) + " of " + r.member->name);
    }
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
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
      name += c;
    else if (c == '-')
      name += '_';
    else if (c == '=')
      name += "_eq";
    else if (c == '+')
      name += "_plus";
    else if (c == '#')
      name += "_hash";
    else if (c == ',')
      name += "_comma";
    else if (c == ':')
      name += "_colon";
    else if (c == '.')
      name += "_dot";
    else
      fail("no enum spelling for a character of " + spelling);
  }
  return name;
}

const char *var_kind(const row &r) {
  if (r.enum_index >= 0)
    return "VAR_ENUM";
  if (!r.member)
    return "VAR_FLAG";
  const std::string &k = r.member->kind;
  if (k == "flag")
    return "VAR_FLAG";
  if (k == "equals")
    return "VAR_EQUALS";
  if (k == "set-mask")
    return "VAR_SET_MASK";
  if (k == "clear-mask")
    return "VAR_CLEAR_MASK";
  return "VAR_STRING";
}

void write_header(const std::vector<derived_row> &rows, const table &t, const std::string &path) {
  std::ofstream out(path);
  out << "// Generated by optgen from options/options.tbl: the counts of the table and\n"
         "// the name of every row.\n"
         "#pragma once\n\n#include <cstdint>\n\n"
      << "constexpr unsigned cl_options_count = " << rows.size() << ";\n"
      << "constexpr unsigned cl_lang_count = " << t.languages.size() << ";\n"
      << "constexpr uint32_t LANG_ALL = 0x" << std::hex << ((1u << t.languages.size()) - 1)
      << std::dec << ";\n"
      << "constexpr unsigned cl_enums_count = " << t.enums.size() << ";\n\n"
      << "enum opt_code : unsigned {\n";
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
    out << "static_assert(std::is_same_v<decltype(kiln_options::" << name << "), " << cxx << ">, \""
        << name << " is declared as " << type << " in options.tbl\");\n";
  }
  for (const named_bit &bit : flag_bit_names)
    out << "static_assert(" << bit.name << " == 0x" << std::hex << bit.value << std::dec
        << ", \"optgen writes " << bit.name << " as another bit\");\n";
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
        << c_string(alias_arg) << ", " << c_string(neg_alias_arg) << ", " << d.alias_index << ", "
        << d.shorter_prefix << ", " << r.spelling.size() - 1 << ", " << d.negation_next << ", 0x"
        << std::hex << d.flag_bits << std::dec << ",\n   " << r.disabled << ", 0, "
        << (r.alias && r.alias->if_separate) << ", " << (r.alias && r.alias->negates) << ", "
        << r.driver_takes_no_argument << ", " << r.driver_rejects << ", " << r.no_negative_form
        << ", " << (r.style == arg_style::joined_optional) << ", " << r.unsigned_argument << ", "
        << wide << ", 0, 0, "
        << (r.member ? "offsetof(kiln_options, " + r.member->name + ")" : "NO_VARIABLE") << ", "
        << std::max(r.enum_index, 0) << ", " << var_kind(r) << ", "
        << (r.member ? r.member->value : 0) << "},\n";
  }
  out << "};\n\n";
  std::vector<const enum_decl *> enums(t.enums.size());
  for (const enum_decl &e : t.enums)
    enums[e.index] = &e;  // numbered 0 to size - 1 once: check_references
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
  out << "};\n\nconst char *const lang_names[cl_lang_count + 1] = {\n";
  for (const std::string &name : t.languages)
    out << "  " << c_string(name) << ",\n";
  out << "  nullptr,\n};\n";
  if (!out)
    fail("cannot write " + path);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3)
    fail("usage: optgen options.tbl options-table.cc");
  table t = parser(read_lines(argv[1])).parse();
  if (t.rows.empty() || t.enums.empty())
    fail("the table needs at least one row and one enumeration");
  check_references(t);
  check_rings(t);
  std::vector<derived_row> rows = derive(t);
  check_aliases(rows);
  check_members(rows);
  std::string source = argv[2];
  std::string header = source.substr(0, source.find_last_of('/') + 1) + "options-enum.h";
  write_header(rows, t, header);
  write_source(rows, t, source);
  return 0;
}
