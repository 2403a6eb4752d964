/*
 * Computes constant expressions from tokens while parsing them, without building a tree. A value
 * is a flat list of doubles with a flag that tells whether it follows integer rules. `Evaluate`
 * starts an `Evaluator`, whose methods descend from lists through conditionals and binary
 * operators to single operands; a bracketed part gets an evaluator of its own, which carries the
 * nesting depth on. `Spread` matches component counts wherever values meet, and errors leave as a
 * thrown `SyntaxError`.
 */
#include "common/effect_text/ConstantExpression.h"

#include "common/effect_text/TokenCursor.h"
#include "common/effect_text/TypeNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vyr::Devices::EffectText {
namespace {

// Bounds the recursion, and with it the stack that a hostile or generated text can use up.
constexpr int kMaxNesting = 100;
constexpr std::size_t kMaxComponents = 1 << 16;
constexpr double kLargestInteger = 0x1p53; // every integer up to here is a double

// Clamping comes before the cast because converting a double outside the range of the integer type
// is undefined. NaN passes through `clamp`, so it is handled first.
std::int64_t Bits(double value) {
    return std::isnan(value)
               ? 0
               : static_cast<std::int64_t>(std::clamp(value, -kLargestInteger, kLargestInteger));
}

// Scales by a power of two and rounds down, so a right shift of a negative number acts like an
// arithmetic one: -5 >> 1 is floor(-2.5), which is -3. The clamp keeps the count within an int.
double Shift(double value, double count) {
    return std::floor(std::ldexp(value, static_cast<int>(std::clamp<std::int64_t>(Bits(count), -64, 64))));
}

struct BinaryOperator {
    std::string_view spelling;
    int precedence;
    double (*apply)(double, double);
};

// Division by zero gives 0, not an error: `#if N && 8 / N` must pass, and nothing here short-circuits.
constexpr BinaryOperator kBinaryOperators[] = {
    {"||", 1, [](double a, double b) -> double { return a != 0 || b != 0; }},
    {"&&", 2, [](double a, double b) -> double { return a != 0 && b != 0; }},
    {"|", 3, [](double a, double b) { return static_cast<double>(Bits(a) | Bits(b)); }},
    {"^", 4, [](double a, double b) { return static_cast<double>(Bits(a) ^ Bits(b)); }},
    {"&", 5, [](double a, double b) { return static_cast<double>(Bits(a) & Bits(b)); }},
    {"==", 6, [](double a, double b) -> double { return a == b; }},
    {"!=", 6, [](double a, double b) -> double { return a != b; }},
    {"<", 7, [](double a, double b) -> double { return a < b; }},
    {">", 7, [](double a, double b) -> double { return a > b; }},
    {"<=", 7, [](double a, double b) -> double { return a <= b; }},
    {">=", 7, [](double a, double b) -> double { return a >= b; }},
    {"<<", 8, [](double a, double b) { return Shift(a, b); }},
    {">>", 8, [](double a, double b) { return Shift(a, -b); }},
    {"+", 9, [](double a, double b) { return a + b; }},
    {"-", 9, [](double a, double b) { return a - b; }},
    {"*", 10, [](double a, double b) { return a * b; }},
    {"/", 10, [](double a, double b) { return b == 0 ? 0 : a / b; }},
    {"%", 10, [](double a, double b) { return b == 0 ? 0 : std::fmod(a, b); }},
};

const BinaryOperator* FindBinaryOperator(const Token& token) {
    const auto found = std::ranges::find(kBinaryOperators, token.text, &BinaryOperator::spelling);
    return found == std::end(kBinaryOperators) ? nullptr : found;
}

Constant ParseNumber(const Token& token) {
    const bool hexadecimal = token.text.starts_with("0x") || token.text.starts_with("0X");
    std::string_view digits = token.text.substr(hexadecimal ? 2 : 0);
    // Hexadecimal is tested first because E and F are digits there: 0x1F is an integer, while 1e3
    // and 2f are not.
    const bool isInteger = hexadecimal || digits.find_first_of(".eEfFhH") == std::string_view::npos;
    digits = digits.substr(0, digits.find_last_not_of(isInteger ? "uUlL" : "fFhHlL") + 1);

    const char* const end = digits.data() + digits.size();
    double real = 0;
    std::uint64_t integer = 0;
    // As in C, a leading zero means octal: 010 is 8. In 08 the parse stops at the 8, so the check
    // of `result.ptr` below refuses it.
    const int base = hexadecimal ? 16 : digits.starts_with('0') ? 8 : 10;
    const auto result = isInteger ? std::from_chars(digits.data(), end, integer, base)
                                  : std::from_chars(digits.data(), end, real);
    if (result.ec != std::errc() || result.ptr != end) {
        throw SyntaxError{token.where, Quoted(token.text) + " is not a number"};
    }
    return {{isInteger ? static_cast<double>(integer) : real}, isInteger};
}

Constant Convert(Constant value, const Type& type, Location where) {
    const auto count = static_cast<std::size_t>(type.ComponentCount());
    // Must be found out before `Spread` repeats the scalar. GLSL's mat2(3) becomes 3, 0, 0, 3,
    // whereas a matrix type with another spelling gets the scalar in each component.
    const bool diagonal = value.numbers.size() == 1 && type.IsMatrix() && type.name.starts_with("mat");
    value.numbers = Spread(value, count, where);
    // Relies on the order of `EBaseType`: whatever stands before `Float` follows integer rules.
    value.isInteger = type.base < EBaseType::Float;
    for (int i = 0; double& number : value.numbers) {
        if (diagonal && i / type.columns != i % type.columns) {
            number = 0;
        } else if (type.base == EBaseType::Bool) {
            number = number != 0;
        } else if (value.isInteger) {
            number = std::trunc(number);
        }
        ++i;
    }
    return value;
}

class Evaluator {
public:
    Evaluator(TokenCursor cursor, const NamedConstants& constants, int depth)
        : mCursor(cursor), mConstants(constants), mDepth(depth) {}

    /// Everything that is left, as expressions between commas.
    Constant List() {
        Constant list;
        do {
            const Constant item = Conditional();
            // Nested lists are flattened: {1, {2, 3}} yields 1, 2, 3. One item that is not an
            // integer clears the flag for the whole list.
            list.numbers.insert(list.numbers.end(), item.numbers.begin(), item.numbers.end());
            list.isInteger &= item.isInteger;
            if (list.numbers.size() > kMaxComponents) {
                mCursor.Fail("this list is too long");
            }
        } while (mCursor.Accept(",") && !mCursor.AtEnd());
        // A comma may end the list, as in {1, 2,}. Tokens left over here are ones that no operator
        // joined to the last item, as in "1 2".
        if (!mCursor.AtEnd()) {
            mCursor.FailExpecting("an operator");
        }
        return list;
    }

private:
    template <class Parse>
    Constant Nested(Parse parse) {
        // The depth is not restored when `parse` throws; the error leaves through `Evaluate`, and
        // the evaluator goes with it.
        if (++mDepth > kMaxNesting) {
            mCursor.Fail("this expression is nested too deeply");
        }
        Constant value = parse();
        --mDepth;
        return value;
    }

    Constant ListIn(std::string_view bracket) {
        return Nested([&] { return Evaluator(mCursor.Enclosed(bracket), mConstants, mDepth).List(); });
    }

    // Both branches are evaluated before one is chosen, so an error in the branch not taken still
    // fails the expression. The first component of the condition decides.
    Constant Conditional() {
        Constant condition = Binary(1);
        if (!mCursor.Accept("?")) {
            return condition;
        }
        const Constant ifTrue = Nested([&] { return Conditional(); });
        mCursor.Expect(":");
        const Constant ifFalse = Nested([&] { return Conditional(); });
        return condition.numbers.front() != 0 ? ifTrue : ifFalse;
    }

    // Precedence climbing: an operator weaker than `lowestPrecedence` is left for the caller. Each
    // recursion raises that bound above the operator just read, so the table limits the depth and
    // `Nested` is not needed.
    Constant Binary(int lowestPrecedence) {
        Constant left = Unary();
        for (;;) {
            const BinaryOperator* const op = FindBinaryOperator(mCursor.Peek());
            if (!op || op->precedence < lowestPrecedence) {
                return left;
            }
            const Location where = mCursor.Next().where;
            // The + 1 makes equal operators group from the left: in 8 - 3 - 2 the right side is
            // just 3, giving 5 and then 3. In 2 + 3 * 4 it takes in the product.
            const Constant right = Binary(op->precedence + 1);
            const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
            left.numbers = Spread(left, count, where);
            left.isInteger &= right.isInteger;
            std::ranges::transform(left.numbers, Spread(right, count, where), left.numbers.begin(),
                                   [&](double a, double b) {
                                       // Truncating gives integer division its usual result: 7 / 2
                                       // is 3 and -7 / 2 is -3, but 7 / 2.0 stays 3.5.
                                       return left.isInteger ? std::trunc(op->apply(a, b)) : op->apply(a, b);
                                   });
        }
    }

    // Goes through `Nested` because a chain of prefix operators recurses without any bracket.
    Constant Operand() {
        return Nested([&] { return Unary(); });
    }

    template <class Operation>
    Constant MapOperand(Operation operation) {
        Constant value = Operand();
        std::ranges::transform(value.numbers, value.numbers.begin(), operation);
        return value;
    }

    Constant Unary() {
        if (mCursor.Accept("+")) {
            return Operand();
        }
        if (mCursor.Accept("-")) {
            return MapOperand([](double x) { return -x; });
        }
        if (mCursor.Accept("!")) {
            return MapOperand([](double x) -> double { return x == 0; });
        }
        if (mCursor.Accept("~")) {
            return MapOperand([](double x) { return static_cast<double>(~Bits(x)); });
        }
        // A cast is a type name alone in parentheses, and it binds to the next operand only:
        // (float)3 / 2 converts the 3 first and gives 1.5. With any other name the parentheses are
        // left to `Primary`.
        if (mCursor.Peek() == "(" && mCursor.Peek(2) == ")") {
            if (const auto type = NumericType(mCursor.Peek(1))) {
                const Location where = mCursor.Enclosed("(").Peek().where;
                return Convert(Operand(), *type, where);
            }
        }
        return Primary();
    }

    Constant Primary() {
        const Token& token = mCursor.Peek();
        if (token == "(" || token == "{") {
            // Parentheses are read as a list too, so (1, 2) has two components; there is no comma
            // operator that would keep just the last.
            return ListIn(token.text);
        }
        if (token.kind == ETokenKind::Number) {
            return ParseNumber(mCursor.Next());
        }

        mCursor.ExpectIdentifier("a constant");
        if (token == "true" || token == "false") {
            return {{token == "true" ? 1.0 : 0.0}};
        }
        // Type names are tried before the named constants, so a constant cannot replace a numeric
        // type.
        if (const auto type = NumericType(token)) {
            if (mCursor.Peek() != "[") {
                return Convert(ListIn("("), *type, token.where);
            }
            mCursor.Enclosed("["); // GLSL's array constructor
            return ListIn("(");
        }
        if (const auto named = mConstants.find(token.text); named != mConstants.end()) {
            return named->second;
        }
        throw SyntaxError{token.where, Quoted(token.text) + " is not a constant"};
    }

    static std::optional<Type> NumericType(const Token& token) {
        std::optional<Type> type = BuiltInType(token.text);
        return type && type->IsNumeric() ? type : std::nullopt;
    }

    TokenCursor mCursor;
    const NamedConstants& mConstants;
    int mDepth;
};

} // namespace

Constant Evaluate(TokenSpan expression, Location where, const NamedConstants& constants) {
    return Evaluator(TokenCursor(expression, where), constants, 0).List();
}

// A single number is repeated to fill `count`, so 2 becomes 2, 2, 2 for three components; two
// numbers for three are an error. The limit keeps one scalar from being blown up into a huge
// vector.
std::vector<double> Spread(const Constant& value, std::size_t count, Location where) {
    if (value.numbers.size() == count) {
        return value.numbers;
    }
    if (value.numbers.size() == 1 && count <= kMaxComponents) {
        return std::vector<double>(count, value.numbers.front());
    }
    throw SyntaxError{where, "expected " + std::to_string(count) + " components, not " +
                                 std::to_string(value.numbers.size())};
}

} // namespace Vyr::Devices::EffectText
