// The formula compiler. It works on the text itself: the innermost, leftmost parenthesised group
// is compiled as a flat expression, a function node is put on top of it, and the group with its
// function name is replaced by a reference "R<n>" to that node, until one reference is left.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/formula.h"
#include "framework/messages.h"

namespace {

struct Message {
    const char *English;
    const char *Russian;
};

const Message kParenthesisError{
    "Formula error.\nThe number of opening parentheses do not match the number of closing\n",
    "Ошибка задания формулы.\nКоличество открывающихся скобок не соответствует количеству закрывающихся\n"};
const Message kParameterError{"Error parameter setting: %s\n", "Ошибка задания параметра: %s\n"};
const Message kAbsentDataError{"Error parameter setting: %s\n Absent data.",
                               "Ошибка задания параметра: %s\nНет данных сигнала."};
const Message kFunctionError{"Error function setting: %s\n", "Ошибка задания функции: %s\n"};
const Message kSumIndexError{"Error function setting: %s\n Only SUMj and SUMk are acceptable.",
                             "Ошибка задания функции: %s\n Допустимы только SUMj и SUMk."};
const Message kTooLongError{"Formula error.\nThe formula is too long\n",
                            "Ошибка задания формулы.\nСлишком длинная формула\n"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: digits, an optional "." with digits, an optional exponent e/E with an
// optional sign and at least one digit. Independent of the locale.
bool ReadDecimal(const std::string &s, size_t pos, double &value, size_t &end) {
    size_t i = pos;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == pos) return false;
    if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + i, value);
    if (ec != std::errc() || ptr != s.data() + i || !std::isfinite(value)) return false;
    end = i;
    return true;
}

bool IsExactReference(const std::string &text) {
    if (text.size() < 2 || text[0] != 'R') return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!IsDigit(text[i])) return false;
    return true;
}

// "the name is part of the keyword"
bool PartOf(const std::string &name, const char *keyword) { return std::strstr(keyword, name.c_str()) != nullptr; }

class Compiler {
public:
    Compiler(const FormulaCompileInput &input, FormulaRecord &record, std::string &error)
        : in_(input), rec_(record), err_(error), ctx_(TheFormulaContext()) {}

    int Run();

private:
    bool Fail(const Message &m, const std::string &arg = std::string()) {
        std::string format = Text(in_.English, m.Russian, m.English);
        size_t at = format.find("%s");
        if (at != std::string::npos) format.replace(at, 2, arg);
        err_ = format;
        return false;
    }

    // The node that is built next; null (with the error) when the table is full.
    FormulaNode *NextNode() {
        if (rec_.NodeCount >= kFormulaMaxNodes) {
            Fail(kTooLongError);
            return nullptr;
        }
        FormulaNode *node = &rec_.Nodes[rec_.NodeCount];
        node->Record = &rec_;
        return node;
    }

    bool AddChild(FormulaNode *node, int index) {
        if (node->ChildCount >= kFormulaMaxChildren) return Fail(kTooLongError);
        node->Children[node->ChildCount++] = index;
        return true;
    }

    size_t ParseOperand(const std::string &text, size_t pos, FormulaNode *node);
    size_t FindOperandStart(const std::string &text, size_t op) const;
    int CompileFlatExpression(std::string &text);
    bool LookUpFormulaFunction(FormulaNode *node, const std::string &name);
    bool ParseSumBounds(FormulaNode *node, const std::string &name);

    const FormulaCompileInput &in_;
    FormulaRecord &rec_;
    std::string &err_;
    FormulaContext &ctx_;
};

// The character at pos is the operand's sign; the operand begins after it. Returns the position
// after the operand, or npos after an error.
size_t Compiler::ParseOperand(const std::string &text, size_t pos, FormulaNode *node) {
    constexpr size_t kError = std::string::npos;
    const size_t op = pos + 1;
    const int m = node->OperandCount;
    if (m >= kFormulaMaxOperands) return Fail(kTooLongError), kError;
    if (op >= text.size()) return Fail(kParameterError, ""), kError;
    const std::string rest = text.substr(op);
    const char c = text[op];
    size_t next = kError;
    if (c == 'P' || c == 'p') {
        if (op + 1 >= text.size() || (text[op + 1] != 'I' && text[op + 1] != 'i'))
            return Fail(kParameterError, rest), kError;
        node->OperandConstant[m] = std::numbers::pi;
        node->OperandValue[m] = &node->OperandConstant[m];
        next = op + 2;
    } else if (c == 'R') {
        size_t i = op + 1;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // A reference reads an earlier node only: anything else would read forward or out of bounds.
        if (i == op + 1 || i - op - 1 > 3) return Fail(kParameterError, rest), kError;
        int n = std::stoi(text.substr(op + 1, i - op - 1));
        if (n >= rec_.NodeCount) return Fail(kParameterError, rest), kError;
        node->OperandValue[m] = &rec_.Nodes[n].Value;
        if (!AddChild(node, n)) return kError;
        next = i;
    } else if (IsDigit(c)) {
        double value = 0;
        size_t end = 0;
        if (!ReadDecimal(text, op, value, end)) return Fail(kParameterError, rest), kError;
        node->OperandConstant[m] = value;
        node->OperandValue[m] = &node->OperandConstant[m];
        next = end;
    } else if (c == 'i' || c == 'j' || c == 'k' || c == 't') {
        node->OperandValue[m] = c == 'i' ? &ctx_.i : c == 'j' ? &ctx_.j : c == 'k' ? &ctx_.k : &ctx_.t;
        next = op + 1;
    } else {
        for (size_t slot = 0; slot < in_.Slots.size(); ++slot) {
            const FormulaShownSignal &s = in_.Slots[slot];
            if (s.Name.empty() || text.compare(op, s.Name.size(), s.Name) != 0) continue;
            if (!s.Complete) return Fail(kAbsentDataError, s.Name), kError;
            node->OperandSlot[m] = static_cast<int32_t>(slot) + 1;
            node->HasSignal = 1;
            next = op + s.Name.size();
            break;
        }
        if (next == kError) return Fail(kParameterError, rest), kError;
    }
    node->OperandSign[m] = text[pos] == '-' ? -1 : 1;
    node->OperandCount = m + 1;
    return next;
}

// Where the left operand of the operator at op begins: at its sign, the later of the last "+"
// and "-" before the operator; a sign right after an "e" (a number's exponent) is passed over
// once in favour of the one before it.
size_t Compiler::FindOperandStart(const std::string &text, size_t op) const {
    size_t s = text.find_last_of("+-", op - 1);
    if (s != std::string::npos && s > 0 && (text[s - 1] == 'e' || text[s - 1] == 'E')) {
        size_t before = text.find_last_of("+-", s - 1);
        if (before != std::string::npos) s = before;
    }
    return s == std::string::npos ? 0 : s;
}

// Compiles a text without parentheses. Returns the index of the node whose Value is the
// expression's value, or -1 after an error.
int Compiler::CompileFlatExpression(std::string &text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) text.insert(text.begin(), '+');

    // Products, quotients and powers, leftmost first, all on one level.
    for (size_t op = text.find_first_of("*/^"); op != std::string::npos; op = text.find_first_of("*/^")) {
        const size_t start = FindOperandStart(text, op);
        FormulaNode *node = NextNode();
        if (!node) return -1;
        size_t end = ParseOperand(text, start, node);
        if (end == std::string::npos) return -1;
        if (end != op) return Fail(kParameterError, text.substr(end)), -1;
        // The sign before the left operand stays with the term: "-2^2" is -(2^2).
        const char sign = text[start];
        node->OperandSign[0] = 1;
        end = ParseOperand(text, op, node);
        if (end == std::string::npos) return -1;
        if (end < text.size() && std::strchr("+-*/^", text[end]) == nullptr)
            return Fail(kParameterError, text.substr(end)), -1;
        node->Evaluate = text[op] == '^' ? EvalPower : text[op] == '*' ? EvalProduct : EvalQuotient;
        const int index = rec_.NodeCount++;
        text = text.substr(0, start) + sign + "R" + std::to_string(index) + text.substr(end);
    }

    // The signed sum of what is left; only "+" or "-" may follow an operand.
    FormulaNode *node = NextNode();
    if (!node) return -1;
    size_t pos = 0;
    for (;;) {
        size_t end = ParseOperand(text, pos, node);
        if (end == std::string::npos) return -1;
        if (end == text.size()) break;
        if (text[end] != '+' && text[end] != '-') return Fail(kParameterError, text.substr(end)), -1;
        pos = end;
    }
    node->Evaluate = EvalSignedSum;
    const int index = rec_.NodeCount++;
    text = "+R" + std::to_string(index);
    return index;
}

bool Compiler::ParseSumBounds(FormulaNode *node, const std::string &name) {
    if (name.size() < 4 || (name[3] != 'j' && name[3] != 'k')) return Fail(kSumIndexError, name);
    double from = 0, to = 0;
    size_t end = 0;
    if (!ReadDecimal(name, 4, from, end) || end >= name.size() || name[end] != ':') return Fail(kFunctionError, name);
    size_t end2 = 0;
    if (!ReadDecimal(name, end + 1, to, end2) || end2 != name.size()) return Fail(kFunctionError, name);
    const double points = static_cast<double>(in_.Points);
    if (from < 0 || from > points || to < 0 || to > points) return Fail(kFunctionError, name);
    node->SumIndex = name[3] == 'j' ? &ctx_.j : &ctx_.k;
    *node->SumIndex = from;
    node->SumFrom = from;
    node->SumTo = to;
    return true;
}

bool Compiler::LookUpFormulaFunction(FormulaNode *node, const std::string &name) {
    auto vector = [&](FormulaEvaluator e) {
        node->Vector = 1;
        node->OperandValue[2] = &ctx_.i;
        node->OperandValue[3] = &ctx_.n;
        // The output pointer itself is kept; the evaluators read it back as a pointer.
        node->OperandValue[4] = reinterpret_cast<double *>(&ctx_.Out);
        node->Evaluate = e;
        return true;
    };
    auto set = [&](FormulaEvaluator e) {
        node->Evaluate = e;
        return true;
    };

    // A group without a name gives the value of its expression.
    if (name.empty()) return set(EvalIdentity);

    // The exact names first, so that tg is the tangent the examples offer.
    static const struct {
        const char *Name;
        FormulaEvaluator Evaluate;
        bool Vector;
    } kExact[] = {{"sin", EvalSine, false},
                  {"cos", EvalCosine, false},
                  {"tg", EvalTangent, false},
                  {"tan", EvalTangent, false},
                  {"ctg", EvalCotangent, false},
                  {"log", EvalLog10, false},
                  {"ln", EvalLn, false},
                  {"exp", EvalExp, false},
                  {"T", EvalTimeOfIndex, false},
                  {"FFT", EvalSpectrum, true},
                  {"IFFT", EvalInverseSpectrum, true}};
    for (const auto &e : kExact)
        if (name == e.Name) return e.Vector ? vector(e.Evaluate) : set(e.Evaluate);

    if (name.find("sin") != std::string::npos) return set(EvalSine);
    if (PartOf(name, "cos")) return set(EvalCosine);
    if (PartOf(name, "ctg")) return set(EvalCotangent);
    if (PartOf(name, "tan")) return set(EvalTangent);
    if (PartOf(name, "log")) return set(EvalLog10);
    if (PartOf(name, "ln")) return set(EvalLn);
    if (PartOf(name, "exp")) return set(EvalExp);
    if (PartOf(name, "T")) return set(EvalTimeOfIndex);
    if (name[0] == 'D') return set(EvalDelta);
    if (name[0] == 'E') return set(EvalStep);
    if (PartOf(name, "FFT")) return vector(EvalSpectrum);
    if (PartOf(name, "IFFT")) return vector(EvalInverseSpectrum);
    if (name.rfind("SUM", 0) == 0) {
        if (!ParseSumBounds(node, name)) return false;
        return set(EvalSum);
    }
    for (size_t slot = 0; slot < in_.Slots.size(); ++slot) {
        const FormulaShownSignal &s = in_.Slots[slot];
        if (s.Name.empty() || s.Name.find(name) == std::string::npos) continue;
        if (!s.Complete) return Fail(kAbsentDataError, s.Name);
        node->OperandConstant[1] = static_cast<double>(slot);
        node->HasSignal = 1;
        return set(EvalSignalSample);
    }
    return Fail(kFunctionError, name);
}

int Compiler::Run() {
    std::string text;
    for (char c : in_.Text.substr(0, kFormulaMaxText))
        if (c != ' ') text += c;

    // Parentheses must pair, and none may close before it was opened.
    int depth = 0, opened = 0, closed = 0;
    for (char c : text) {
        if (c == '(') ++depth, ++opened;
        if (c == ')') ++closed, --depth;
        if (depth < 0) break;
    }
    if (opened != closed || depth < 0) return Fail(kParenthesisError), -1;

    while (rec_.NodeCount == 0 || !IsExactReference(text)) {
        size_t from = 0, to = text.size();
        std::string name, group = text;
        const size_t close = text.find(')');
        if (close != std::string::npos) {
            const size_t open = text.rfind('(', close);
            group = text.substr(open + 1, close - open - 1);
            size_t stop = open == 0 ? std::string::npos : text.find_last_of("+-*/^(><", open - 1);
            from = stop == std::string::npos ? 0 : stop + 1;
            name = text.substr(from, open - from);
            to = close + 1;
        }
        const std::string argument = group;
        const int groupNode = CompileFlatExpression(group);
        if (groupNode < 0) return -1;

        FormulaNode *node = NextNode();
        if (!node) return -1;
        if (!LookUpFormulaFunction(node, name)) return -1;
        if (node->Vector) {
            // A transform reads one shown signal and is the whole formula: other operations
            // around it would be lost, since its samples are the vector result.
            int source = -1;
            for (size_t slot = 0; slot < in_.Slots.size(); ++slot)
                if (!in_.Slots[slot].Name.empty() && in_.Slots[slot].Name == argument) {
                    source = static_cast<int>(slot);
                    break;
                }
            if (source < 0 || from != 0 || to != text.size()) return Fail(kFunctionError, name), -1;
            node->OperandConstant[0] = source;
        }
        node->OperandValue[0] = &rec_.Nodes[groupNode].Value;
        node->OperandCount = std::max(node->OperandCount, 1);
        if (!AddChild(node, groupNode)) return -1;
        rec_.VectorCount += node->Vector;
        rec_.SignalNodeCount += node->HasSignal;
        const int index = rec_.NodeCount++;
        text.replace(from, to - from, "R" + std::to_string(index));
    }
    return 0;
}

}  // namespace

FormulaRecord &FormulaRecord::operator=(const FormulaRecord &other) {
    if (this == &other) return *this;
    VectorCount = other.VectorCount;
    SignalNodeCount = other.SignalNodeCount;
    Text = other.Text;
    NodeCount = other.NodeCount;
    NoisePercent = other.NoisePercent;
    AveragingPoints = other.AveragingPoints;
    const char *from = reinterpret_cast<const char *>(other.Nodes);
    const char *end = reinterpret_cast<const char *>(other.Nodes + kFormulaMaxNodes);
    auto rebase = [&](double *p) -> double * {
        const char *c = reinterpret_cast<const char *>(p);
        if (p && c >= from && c < end) return reinterpret_cast<double *>(reinterpret_cast<char *>(Nodes) + (c - from));
        return p;
    };
    for (int n = 0; n < kFormulaMaxNodes; ++n) {
        Nodes[n] = other.Nodes[n];
        for (double *&value : Nodes[n].OperandValue) value = rebase(value);
        Nodes[n].VectorResult = rebase(Nodes[n].VectorResult);
        Nodes[n].SumIndex = rebase(Nodes[n].SumIndex);
        if (Nodes[n].Record == &other) Nodes[n].Record = this;
    }
    return *this;
}

FormulaContext &TheFormulaContext() {
    static FormulaContext context{};
    return context;
}

int CompileFormulaText(const FormulaCompileInput &input, FormulaRecord &record, std::string &error) {
    record = FormulaRecord{};
    error.clear();
    Compiler compiler(input, record, error);
    if (compiler.Run() != 0) {
        record.NodeCount = 0;
        return -1;
    }
    return 0;
}
