#include "numbers/soft_functions.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "numbers/soft_parts.h"

using namespace SoftParts;

namespace {

// The inner steps of the functions, in reals of 128 bits.

// The 256-bit product of two 128-bit values.
struct Product256 {
  Uint128 High;
  Uint128 Low;
};

Product256 MulFull(Uint128 A, Uint128 B) {
  const auto A0 = static_cast<uint64_t>(A);
  const auto A1 = static_cast<uint64_t>(A >> 64);
  const auto B0 = static_cast<uint64_t>(B);
  const auto B1 = static_cast<uint64_t>(B >> 64);
  const Uint128 P00 = Uint128{A0} * B0;
  const Uint128 P01 = Uint128{A0} * B1;
  const Uint128 P10 = Uint128{A1} * B0;
  const Uint128 Middle = (P00 >> 64) + static_cast<uint64_t>(P01) + static_cast<uint64_t>(P10);
  return {Uint128{A1} * B1 + (P01 >> 64) + (P10 >> 64) + (Middle >> 64),
          Middle << 64 | static_cast<uint64_t>(P00)};
}

Uint128 MulHigh(Uint128 A, Uint128 B) { return MulFull(A, B).High; }

// Sig x 2^(Exponent - 127).
struct Wide {
  bool Negative;
  int Exponent;
  Uint128 Sig;
};

SoftExtended Rounded(const Wide& W) {
  return W.Sig == 0 ? Zero(W.Negative) : RoundPack(W.Negative, W.Exponent, W.Sig);
}

Wide Negated(Wide W) {
  W.Negative = !W.Negative;
  return W;
}

// Fixed-point reals below: 1 is 2^127 (127 fraction bits) unless said otherwise.
constexpr Uint128 One = Uint128{1} << 127;

// floor(2^127 / n!) for n = 0 .. 34 (a floor of a floor is the floor of the whole quotient).
constexpr std::array<Uint128, 35> InverseFactorials = [] {
  std::array<Uint128, 35> F = {};
  F[0] = One;
  for (size_t N = 1; N < F.size(); ++N) F[N] = F[N - 1] / N;
  return F;
}();

// The series' coefficients, enough terms for 2^-128 where they are used: sin x / x and cos x for
// x^2 up to (pi/4)^2, atan x / x for x^2 up to 2^-10.
constexpr std::array<Uint128, 17> SinCoefficients = [] {
  std::array<Uint128, 17> C = {};
  for (size_t K = 0; K < C.size(); ++K) C[K] = InverseFactorials[2 * K + 1];
  return C;
}();
constexpr std::array<Uint128, 18> CosCoefficients = [] {
  std::array<Uint128, 18> C = {};
  for (size_t K = 0; K < C.size(); ++K) C[K] = InverseFactorials[2 * K];
  return C;
}();
constexpr std::array<Uint128, 14> AtanCoefficients = [] {
  std::array<Uint128, 14> C = {};
  for (size_t K = 0; K < C.size(); ++K) C[K] = One / (2 * K + 1);
  return C;
}();

// The sum over k of (-1)^k C[k] Z^k, Z with 128 fraction bits, by Horner's rule: every partial
// sum lies between 0 and its leading coefficient, so none leaves the unsigned range.
template <size_t N>
Uint128 AlternatingSeries(Uint128 Z, const std::array<Uint128, N>& C) {
  Uint128 Sum = C[N - 1];
  for (size_t K = N - 1; K-- > 0;) Sum = C[K] - MulHigh(Z, Sum);
  return Sum;
}

// R^2 with 128 fraction bits, for |R| < 1.
Uint128 SquareFixed(const Wide& R) {
  const int Shift = -2 * R.Exponent - 2;
  return Shift >= 128 ? 0 : MulHigh(R.Sig, R.Sig) >> Shift;
}

// sin R and cos R for |R| <= pi/4.
Wide SinOf(const Wide& R) {
  return {R.Negative, R.Exponent + 1,
          MulHigh(R.Sig, AlternatingSeries(SquareFixed(R), SinCoefficients))};
}

Wide CosOf(const Wide& R) { return {false, 0, AlternatingSeries(SquareFixed(R), CosCoefficients)}; }

// The bits of 2/pi after the point, 64 to a word: enough for every exponent of the format.
constexpr std::array<uint64_t, 262> TwoOverPi = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA,
};

// 64 bits of 2/pi from bit First on, bit 1 the first after the point (those before it are 0).
uint64_t TwoOverPiBits(int First) {
  const int Index = First - 1;
  const int Word = Index >= 0 ? Index / 64 : -((63 - Index) / 64);  // rounded down
  const int Offset = Index - 64 * Word;
  const auto At = [](int W) {
    return W >= 0 && W < static_cast<int>(TwoOverPi.size()) ? TwoOverPi[W] : uint64_t{0};
  };
  return Offset == 0 ? At(Word) : At(Word) << Offset | At(Word + 1) >> (64 - Offset);
}

// |X| = Significand x 2^(Exponent - 63) as Quarters x pi/2 + R with |R| <= pi/4, Quarters mod 4.
struct Reduced {
  Wide R;
  unsigned Quarters;
};

Reduced ReduceByQuarterTurns(int Exponent, uint64_t Significand) {
  if (Exponent < -1 || (Exponent == -1 && Significand <= 0xC90FDAA22168C234))  // below pi/4
    return {{false, Exponent, Uint128{Significand} << 64}, 0};
  // |X| x 2/pi: with |X| = Significand x 2^T, the bits of 2/pi before bit T - 1 give multiples
  // of 4 and are left out; 320 bits from bit T - 63 on put the integer part of the product in its
  // words 4 and 5 and 256 fraction bits below, exact to 2^-192.
  const int T = Exponent - 63;
  std::array<uint64_t, 4> Fraction = {};  // little-endian words
  uint64_t Carry = 0;
  for (int K = 0; K < 4; ++K) {
    const Uint128 Part = Uint128{Significand} * TwoOverPiBits(T - 63 + 64 * (4 - K)) + Carry;
    Fraction[K] = static_cast<uint64_t>(Part);
    Carry = static_cast<uint64_t>(Part >> 64);
  }
  // The integer part, modulo 4.
  unsigned Quarters = (Significand * TwoOverPiBits(T - 63) + Carry) & 3;
  bool Negative = false;
  if (Fraction[3] >> 63 != 0) {  // past half a quarter turn: the next one, less what is missing
    ++Quarters;
    Negative = true;
    bool Borrow = true;
    for (uint64_t& Word : Fraction) {
      Word = ~Word + (Borrow ? 1 : 0);
      Borrow = Borrow && Word == 0;
    }
  }
  int Top = 3;
  while (Top > 0 && Fraction[Top] == 0) --Top;
  const int Leading = Fraction[Top] == 0 ? 64 : std::countl_zero(Fraction[Top]);
  // The 128 bits from the leading one down: the fraction's 256 bits shifted up by Skip.
  const int Skip = 64 * (3 - Top) + Leading;
  const auto WordAt = [&](int Bit) {  // 64 bits of the shifted fraction, from bit Bit up
    const int From = Bit - Skip;
    const int W = From >= 0 ? From / 64 : -((63 - From) / 64);
    const int Offset = From - 64 * W;
    const auto Get = [&](int I) { return I >= 0 && I < 4 ? Fraction[I] : uint64_t{0}; };
    return Offset == 0 ? Get(W) : Get(W) >> Offset | Get(W + 1) << (64 - Offset);
  };
  const Uint128 Top128 = Uint128{WordAt(192)} << 64 | WordAt(128);
  // R = fraction x pi/2; the fraction is Top128 x 2^(-Skip - 128).
  Uint128 Sig = MulHigh(Top128, HalfPi128);
  int RExponent = -Skip;
  if (Sig >> 127 == 0) {
    Sig <<= 1;
    --RExponent;
  }
  return {{Negative, RExponent, Sig}, Quarters & 3};
}

// Sine or cosine of a finite X that is not zero.
SoftExtended Circular(const Parts& P, bool Cosine) {
  const Reduced Rd = ReduceByQuarterTurns(P.Exponent, P.Significand);
  const unsigned Quarter = (Rd.Quarters + (Cosine ? 1 : 0)) & 3;  // cos x = sin(x + pi/2)
  Wide Value = (Quarter & 1) == 0 ? SinOf(Rd.R) : CosOf(Rd.R);
  if ((Quarter & 2) != 0) Value = Negated(Value);
  if (P.Negative && !Cosine) Value = Negated(Value);
  return Rounded(Value);
}

// atan(j/16) for j = 0 .. 16 with 128 fraction bits.
constexpr std::array<Uint128, 17> AtanTable = {
    Uint128{0x0000000000000000} << 64 | 0x0000000000000000,
    Uint128{0x0FFAADDB967EF4E3} << 64 | 0x6CB2792DC0E2E0D5,
    Uint128{0x1FD5BA9AAC2F6DC6} << 64 | 0x5912F313E7D111DF,
    Uint128{0x2F72F6979CB6044D} << 64 | 0x1EC2D3E207271D22,
    Uint128{0x3EB6EBF25901BAC5} << 64 | 0x5B71E7BD7DE885F9,
    Uint128{0x4D89DCDC1FAF2F34} << 64 | 0xE2D5DA4C693D7994,
    Uint128{0x5BD86507937BC239} << 64 | 0xC55190916E7F2242,
    Uint128{0x6993BB0F308FF2DB} << 64 | 0x213E4AF4800F389B,
    Uint128{0x76B19C1586ED3DA2} << 64 | 0xB7F222F65E1D4682,
    Uint128{0x832BF4A6D9867E2A} << 64 | 0x4B6A09CB61A515C1,
    Uint128{0x8F005D5EF7F59F9B} << 64 | 0x5C835E1665C43748,
    Uint128{0x9A2F80E671BDDA20} << 64 | 0x4226F8E2204FF3BD,
    Uint128{0xA4BC7D1934F70924} << 64 | 0x19A87F2A457DAC9F,
    Uint128{0xAEAC4C38B4D8C080} << 64 | 0x14725E2F3E52070A,
    Uint128{0xB8053E2BC2319E73} << 64 | 0xCB2DA55210A4443D,
    Uint128{0xC0CE85B8AC526640} << 64 | 0x89DD62C46E92FA25,
    Uint128{0xC90FDAA22168C234} << 64 | 0xC4C6628B80DC1CD1,
};

// About 2^254 / D, to 2^-125, for 2^126 < D <= 2^127 (at 2^126 the quotient would not fit):
// Newton's steps from the double's.
Uint128 Reciprocal(Uint128 D) {
  Uint128 Y = static_cast<Uint128>(0x1p254 / static_cast<double>(D));
  for (int Step = 0; Step < 2; ++Step) {
    // Y += Y (2^254 - D Y) / 2^254, the error term taken to 2^126.
    const Product256 DY = MulFull(D, Y);
    const auto Units = static_cast<Int128>((Uint128{1} << 126) - DY.High);
    const Uint128 Below = (Uint128{1} << 126) - 1;
    const Int128 Error = 4 * Units - static_cast<Int128>((DY.Low >> 126) + ((DY.Low & Below) != 0));
    Y = Error >= 0 ? Y + MulHigh(Y, static_cast<Uint128>(Error))
                   : Y - MulHigh(Y, static_cast<Uint128>(-Error));
  }
  return Y;
}

// atan u for u = U / 2^127 up to 1, with 128 fraction bits: atan(j/16) for the nearest j/16 and
// the series for atan((u - j/16) / (1 + u j/16)), whose argument is at most 1/32.
Uint128 AtanFromTable(Uint128 U) {
  const auto J = static_cast<unsigned>((U + (Uint128{1} << 122)) >> 123);
  const Uint128 Centre = Uint128{J} << 123;
  const bool Below = U < Centre;
  const Uint128 Numerator = Below ? Centre - U : U - Centre;
  const Uint128 Denominator = (Uint128{1} << 126) + ((U >> 4) * J >> 1);  // 126 fraction bits
  const Uint128 T = MulHigh(Numerator, Reciprocal(Denominator));
  const Uint128 Series = AlternatingSeries(MulHigh(T, T) << 2, AtanCoefficients);
  const Uint128 AtanT = MulHigh(T, Series) << 2;
  return Below ? AtanTable[J] - AtanT : AtanTable[J] + AtanT;
}

// 2^190 / Significand, rounded down: 2^127 / x for x = Significand x 2^-63 between 1 and 2.
Uint128 InverseOf(uint64_t Significand) {
  const Uint128 First = Uint128{1} << 126;
  const Uint128 High = First / Significand;
  const Uint128 Low = ((First % Significand) << 64) / Significand;
  return High << 64 | Low;
}

// What the C library gives for an unnormal argument: a positive quiet NaN.
constexpr SoftExtended UnnormalResult = SoftExtended::FromFields(0x7FFF, 0xC000000000000000);

}  // namespace

SoftExtended Sin(SoftExtended X) {
  const Parts P = Unpack(X);
  if (P.Class == Kind::Invalid && (X.SignExponent & MaxField) != MaxField) return UnnormalResult;
  if (P.Class >= Kind::NaN) return NaNResult(X, P, X, P);
  if (P.Class == Kind::Infinity) return DefaultNaN;
  // Below 2^-33 the sine rounds to X, which comes back as it is (a pseudo-denormal too).
  if (P.Class == Kind::Zero || P.Exponent < -33) return X;
  return Circular(P, false);
}

SoftExtended Cos(SoftExtended X) {
  const Parts P = Unpack(X);
  if (P.Class == Kind::Invalid && (X.SignExponent & MaxField) != MaxField) return UnnormalResult;
  if (P.Class >= Kind::NaN) return NaNResult(X, P, X, P);
  if (P.Class == Kind::Infinity) return DefaultNaN;
  if (P.Class == Kind::Zero) return 1;
  return Circular(P, true);
}

SoftExtended Atan(SoftExtended X) {
  const Parts P = Unpack(X);
  if (P.Class >= Kind::NaN) return NaNResult(X, P, X, P);
  if (P.Class == Kind::Zero) return X;
  if (P.Class == Kind::Infinity) return P.Negative ? -HalfPi : HalfPi;
  const int E = P.Exponent;
  if (E < -5) {  // below 1/32: X times the series in X^2, to X's own precision
    const Wide A = {P.Negative, E, Uint128{P.Significand} << 64};
    return Rounded(
        {P.Negative, E + 1, MulHigh(A.Sig, AlternatingSeries(SquareFixed(A), AtanCoefficients))});
  }
  if (E < 0 || (E == 0 && P.Significand == IntegerBit))  // up to 1
    return Rounded({P.Negative, -1, AtanFromTable(Uint128{P.Significand} << (E + 64))});
  // Beyond 1: pi/2 - atan u for u = 1/|X|, with 127 fraction bits.
  const Uint128 U = E >= 128 ? 0 : InverseOf(P.Significand) >> E;
  const Uint128 AtanU = E >= 5 ? MulHigh(U, AlternatingSeries(MulHigh(U, U) << 2, AtanCoefficients))
                                     << 1
                               : AtanFromTable(U) >> 1;
  return Rounded({P.Negative, 0, HalfPi128 - AtanU});
}
