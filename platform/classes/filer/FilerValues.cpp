#include "platform/classes/filer/Filer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/classes/Strings.h"
#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/StrUtils.h"

std::function<TComponent*(const std::string& Name)> FindGlobalComponent;

std::string ValueTypeName(uint8_t Tag)
{
    switch (Tag) {
    case vaNull: return "end of list";
    case vaList: return "list";
    case vaInt8:
    case vaInt16:
    case vaInt32: return "integer";
    case vaExtended: return "extended float";
    case vaString: return "string";
    case vaIdent: return "identifier";
    case vaFalse:
    case vaTrue: return "boolean";
    case vaBinary: return "binary data";
    case vaSet: return "set";
    case vaLString: return "long string";
    case vaNil: return "nil";
    case vaCollection: return "collection";
    case vaSingle: return "single float";
    case vaCurrency: return "currency";
    case vaDate: return "date";
    case vaWString: return "wide string";
    case vaInt64: return "64-bit integer";
    }
    return Format("tag 0x%02X", Tag);
}

// ---------------------------------------------------------------------------------
// 80-bit extended <-> double
//
//   byte  0..7   significand, bit 63 the explicit integer bit
//   byte  8..9   bit 15 sign, bits 0..14 exponent biased by 16383
//   value = significand * 2^(exponent - 16383 - 63)   (exponent 0: 2^(1 - 16383 - 63))

namespace {

void PutExtended(TExtended80& x, uint64_t sig, uint16_t signExp)
{
    for (int i = 0; i < 8; ++i) x.Bytes[i] = static_cast<uint8_t>(sig >> (8 * i));
    x.Bytes[8] = static_cast<uint8_t>(signExp);
    x.Bytes[9] = static_cast<uint8_t>(signExp >> 8);
}

void GetExtended(const TExtended80& x, uint64_t& sig, uint16_t& signExp)
{
    sig = 0;
    for (int i = 7; i >= 0; --i) sig = (sig << 8) | x.Bytes[i];
    signExp = static_cast<uint16_t>(x.Bytes[8] | (x.Bytes[9] << 8));
}

}  // namespace

TExtended80 DoubleToExtended(double Value)
{
    uint64_t bits;
    std::memcpy(&bits, &Value, 8);
    uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    int exp = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t man = bits & ((uint64_t(1) << 52) - 1);
    TExtended80 x;
    if (exp == 0 && man == 0) {
        PutExtended(x, 0, sign);
    } else if (exp == 0) {
        // Subnormal double: normalise, since extended has the exponent range for it.
        int msb = 63 - __builtin_clzll(man);
        uint64_t sig = man << (63 - msb);
        PutExtended(x, sig, static_cast<uint16_t>(sign | (16383 - 1074 + msb)));
    } else if (exp == 0x7FF) {
        PutExtended(x, (uint64_t(1) << 63) | (man << 11), static_cast<uint16_t>(sign | 0x7FFF));
    } else {
        PutExtended(x, (uint64_t(1) << 63) | (man << 11), static_cast<uint16_t>(sign | (exp - 1023 + 16383)));
    }
    return x;
}

double ExtendedToDouble(const TExtended80& Value)
{
    uint64_t sig;
    uint16_t se;
    GetExtended(Value, sig, se);
    bool neg = (se & 0x8000) != 0;
    int exp = se & 0x7FFF;
    double r;
    if (exp == 0x7FFF) {
        if ((sig << 1) == 0) {
            r = std::numeric_limits<double>::infinity();
        } else {
            // Keep the payload's top bits, always quiet.
            uint64_t bits = (uint64_t(0x7FF) << 52) | (uint64_t(1) << 51) | ((sig << 1) >> 12);
            std::memcpy(&r, &bits, 8);
        }
    } else if (sig == 0) {
        r = 0.0;
    } else {
        int e = (exp == 0 ? 1 : exp) - 16383 - 63;
        // A significand with more than 53 significant bits is rounded once, to nearest
        // even, by the integer conversion; ldexp is exact unless the result is subnormal.
        r = std::ldexp(static_cast<double>(sig), e);
    }
    return neg ? -r : r;
}

long double ExtendedToLongDouble(const TExtended80& Value)
{
    static_assert(std::numeric_limits<long double>::digits >= 64, "long double cannot hold an extended");
    uint64_t sig;
    uint16_t se;
    GetExtended(Value, sig, se);
    bool neg = (se & 0x8000) != 0;
    int exp = se & 0x7FFF;
    long double r;
    if (exp == 0x7FFF)
        r = (sig << 1) == 0 ? std::numeric_limits<long double>::infinity()
                            : std::numeric_limits<long double>::quiet_NaN();
    else if (sig == 0)
        r = 0.0L;
    else
        r = std::ldexp(static_cast<long double>(sig), (exp == 0 ? 1 : exp) - 16383 - 63);
    return neg ? -r : r;
}

TExtended80 LongDoubleToExtended(long double Value)
{
    TExtended80 x;
    uint16_t sign = std::signbit(Value) ? 0x8000 : 0;
    long double a = std::fabs(Value);
    if (std::isnan(Value)) {
        PutExtended(x, uint64_t(3) << 62, static_cast<uint16_t>(sign | 0x7FFF));
    } else if (std::isinf(Value)) {
        PutExtended(x, uint64_t(1) << 63, static_cast<uint16_t>(sign | 0x7FFF));
    } else if (a == 0) {
        PutExtended(x, 0, sign);
    } else {
        int e;
        long double m = std::frexp(a, &e);  // a = m * 2^e, 0.5 <= m < 1
        int biased = e - 1 + 16383;
        if (biased <= 0) {
            // Extended subnormal: exponent field 0, scale 2^(1 - 16383 - 63).
            uint64_t sig = static_cast<uint64_t>(std::ldexp(a, 16383 + 62));
            PutExtended(x, sig, sign);
        } else if (biased >= 0x7FFF) {
            PutExtended(x, uint64_t(1) << 63, static_cast<uint16_t>(sign | 0x7FFF));
        } else {
            uint64_t sig = static_cast<uint64_t>(std::ldexp(m, 64));
            PutExtended(x, sig, static_cast<uint16_t>(sign | biased));
        }
    }
    return x;
}
