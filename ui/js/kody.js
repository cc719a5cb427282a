// Bar-code encoders: EAN-13, EAN-8 and Code 128 (code sets B and C).
// Each value becomes a module string, "1" a bar module and "0" a space
// module, from the first bar of the start (left guard) to the last bar of
// the stop (right guard), without quiet zones. A value that cannot be
// encoded comes back as { chyba: "kod.chyba.*", ...parameters }: errors are
// results, never exceptions, and a wrong EAN check digit is never printed.

// ---------------------------------------------------------------------------
// Tables

// ISO/IEC 15420, representation of the number sets A, B and C.
// Set C is set A with bars and spaces swapped; set B is set C reversed.
//                  digit:  0          1          2          3          4
//                          5          6          7          8          9
export const L = Object.freeze([ // number set A
  '0001101', '0011001', '0010011', '0111101', '0100011',
  '0110001', '0101111', '0111011', '0110111', '0001011',
]);
export const G = Object.freeze([ // number set B
  '0100111', '0110011', '0011011', '0100001', '0011101',
  '0111001', '0000101', '0010001', '0001001', '0010111',
]);
export const R = Object.freeze([ // number set C
  '1110010', '1100110', '1101100', '1000010', '1011100',
  '1001110', '1010000', '1000100', '1001000', '1110100',
]);

// ISO/IEC 15420, number-set combinations of the left half of EAN-13,
// chosen by the leading digit (which has no bars of its own).
// Positions are digits 2 to 7 of the value.
export const PARITA = Object.freeze([
  'AAAAAA', // 0
  'AABABB', // 1
  'AABBAB', // 2
  'AABBBA', // 3
  'ABAABB', // 4
  'ABBAAB', // 5
  'ABBBAA', // 6
  'ABABAB', // 7
  'ABABBA', // 8
  'ABBABA', // 9
]);

// ISO/IEC 15417, Code 128 symbol character set: element widths of each
// symbol value, bar first (b s b s b s), 11 modules; the stop pattern (106)
// carries its termination bar: b s b s b s b, 13 modules.
// Only sets B and C are ever emitted; the set A meanings are kept for reference.
//       widths    value  set A    set B    set C
export const C128 = Object.freeze([
  '212222', //   0  SP       SP       00
  '222122', //   1  !        !        01
  '222221', //   2  "        "        02
  '121223', //   3  #        #        03
  '121322', //   4  $        $        04
  '131222', //   5  %        %        05
  '122213', //   6  &        &        06
  '122312', //   7  '        '        07
  '132212', //   8  (        (        08
  '221213', //   9  )        )        09
  '221312', //  10  *        *        10
  '231212', //  11  +        +        11
  '112232', //  12  ,        ,        12
  '122132', //  13  -        -        13
  '122231', //  14  .        .        14
  '113222', //  15  /        /        15
  '123122', //  16  0        0        16
  '123221', //  17  1        1        17
  '223211', //  18  2        2        18
  '221132', //  19  3        3        19
  '221231', //  20  4        4        20
  '213212', //  21  5        5        21
  '223112', //  22  6        6        22
  '312131', //  23  7        7        23
  '311222', //  24  8        8        24
  '321122', //  25  9        9        25
  '321221', //  26  :        :        26
  '312212', //  27  ;        ;        27
  '322112', //  28  <        <        28
  '322211', //  29  =        =        29
  '212123', //  30  >        >        30
  '212321', //  31  ?        ?        31
  '232121', //  32  @        @        32
  '111323', //  33  A        A        33
  '131123', //  34  B        B        34
  '131321', //  35  C        C        35
  '112313', //  36  D        D        36
  '132113', //  37  E        E        37
  '132311', //  38  F        F        38
  '211313', //  39  G        G        39
  '231113', //  40  H        H        40
  '231311', //  41  I        I        41
  '112133', //  42  J        J        42
  '112331', //  43  K        K        43
  '132131', //  44  L        L        44
  '113123', //  45  M        M        45
  '113321', //  46  N        N        46
  '133121', //  47  O        O        47
  '313121', //  48  P        P        48
  '211331', //  49  Q        Q        49
  '231131', //  50  R        R        50
  '213113', //  51  S        S        51
  '213311', //  52  T        T        52
  '213131', //  53  U        U        53
  '311123', //  54  V        V        54
  '311321', //  55  W        W        55
  '331121', //  56  X        X        56
  '312113', //  57  Y        Y        57
  '312311', //  58  Z        Z        58
  '332111', //  59  [        [        59
  '314111', //  60  \        \        60
  '221411', //  61  ]        ]        61
  '431111', //  62  ^        ^        62
  '111224', //  63  _        _        63
  '111422', //  64  NUL      `        64
  '121124', //  65  SOH      a        65
  '121421', //  66  STX      b        66
  '141122', //  67  ETX      c        67
  '141221', //  68  EOT      d        68
  '112214', //  69  ENQ      e        69
  '112412', //  70  ACK      f        70
  '122114', //  71  BEL      g        71
  '122411', //  72  BS       h        72
  '142112', //  73  HT       i        73
  '142211', //  74  LF       j        74
  '241211', //  75  VT       k        75
  '221114', //  76  FF       l        76
  '413111', //  77  CR       m        77
  '241112', //  78  SO       n        78
  '134111', //  79  SI       o        79
  '111242', //  80  DLE      p        80
  '121142', //  81  DC1      q        81
  '121241', //  82  DC2      r        82
  '114212', //  83  DC3      s        83
  '124112', //  84  DC4      t        84
  '124211', //  85  NAK      u        85
  '411212', //  86  SYN      v        86
  '421112', //  87  ETB      w        87
  '421211', //  88  CAN      x        88
  '212141', //  89  EM       y        89
  '214121', //  90  SUB      z        90
  '412121', //  91  ESC      {        91
  '111143', //  92  FS       |        92
  '111341', //  93  GS       }        93
  '131141', //  94  RS       ~        94
  '114113', //  95  US       DEL      95
  '114311', //  96  FNC 3    FNC 3    96
  '411113', //  97  FNC 2    FNC 2    97
  '411311', //  98  SHIFT    SHIFT    98
  '113141', //  99  CODE C   CODE C   99
  '114131', // 100  CODE B   FNC 4    CODE B
  '311141', // 101  FNC 4    CODE A   CODE A
  '411131', // 102  FNC 1    FNC 1    FNC 1
  '211412', // 103  START A
  '211214', // 104  START B
  '211232', // 105  START C
  '2331112', // 106 STOP (with termination bar)
]);

const START_B = 104;
const START_C = 105;
const CODE_B = 100;
const CODE_C = 99;
const STOP = 106;

// ---------------------------------------------------------------------------
// Local helpers

const jeCislica = (znak) => znak >= '0' && znak <= '9';

function eanModuly(hodnota) {
  const c = Array.from(hodnota, Number);
  if (c.length === 8) {
    return '101' + c.slice(0, 4).map((d) => L[d]).join('') + '01010' +
      c.slice(4).map((d) => R[d]).join('') + '101';
  }
  const parita = PARITA[c[0]];
  let vlavo = '';
  for (let i = 0; i < 6; i++) vlavo += (parita[i] === 'A' ? L : G)[c[i + 1]];
  return '101' + vlavo + '01010' + c.slice(7).map((d) => R[d]).join('') + '101';
}

function code128Moduly(hodnoty) {
  let moduly = '';
  for (const v of hodnoty) {
    const sirky = C128[v];
    for (let k = 0; k < sirky.length; k++) moduly += (k % 2 ? '0' : '1').repeat(+sirky[k]);
  }
  return moduly;
}

// ---------------------------------------------------------------------------
// Public functions

/** GS1 modulo-10 check digit of a digit string given without it. */
export function kontrolnaCislica(cisla) {
  let suma = 0;
  for (let i = cisla.length - 1, vaha = 3; i >= 0; i--, vaha = 4 - vaha) {
    suma += (cisla.charCodeAt(i) - 48) * vaha;
  }
  return (10 - (suma % 10)) % 10;
}

/** Checks an EAN value (dlzka 13 or 8) and completes or verifies its check digit. */
export function pripravEan(vstup, dlzka) {
  const cisla = String(vstup ?? '').replace(/\s/gu, '');
  for (const znak of cisla) if (!jeCislica(znak)) return { chyba: 'kod.chyba.lenCislice' };
  if (cisla.length === dlzka - 1) {
    const kontrolna = kontrolnaCislica(cisla);
    return { hodnota: cisla + kontrolna, kontrolna, dopocitana: true };
  }
  if (cisla.length === dlzka) {
    const zaklad = cisla.slice(0, -1);
    const kontrolna = kontrolnaCislica(zaklad);
    if (cisla.charCodeAt(dlzka - 1) - 48 !== kontrolna) {
      return { chyba: 'kod.chyba.kontrolna', ocakavana: kontrolna, hodnota: zaklad + kontrolna };
    }
    return { hodnota: cisla, kontrolna, dopocitana: false };
  }
  return { chyba: dlzka === 13 ? 'kod.chyba.dlzka13' : 'kod.chyba.dlzka8' };
}

/** Code 128 symbol values of a text, start to stop, in sets B and C only. */
export function code128Hodnoty(text) {
  const znaky = Array.from(String(text ?? ''));
  if (znaky.length === 0) return { chyba: 'kod.chyba.prazdny' };
  for (const znak of znaky) {
    const k = znak.codePointAt(0);
    if (k < 32 || k > 126) return { chyba: 'kod.chyba.znak128', znak };
  }

  const hodnoty = [];
  let sada = null;
  const prepni = (nova, start, kod) => {
    if (sada !== nova) hodnoty.push(hodnoty.length ? kod : start);
    sada = nova;
  };
  const n = znaky.length;
  let i = 0;
  while (i < n) {
    let r = 0;
    while (i + r < n && jeCislica(znaky[i + r])) r++;
    if (r >= 4 || (i === 0 && r === n && r >= 2)) {
      prepni('C', START_C, CODE_C);
      const c = r - (r % 2);
      for (let k = i; k < i + c; k += 2) hodnoty.push(+(znaky[k] + znaky[k + 1]));
      i += c;
    } else {
      prepni('B', START_B, CODE_B);
      hodnoty.push(znaky[i].charCodeAt(0) - 32);
      i++;
    }
  }

  let suma = hodnoty[0];
  for (let p = 1; p < hodnoty.length; p++) suma += hodnoty[p] * p;
  hodnoty.push(suma % 103, STOP);
  return { hodnoty };
}

/**
 * Encodes a bar-code value. typ "ean13" or "ean8" selects EAN, anything
 * else Code 128; vstup is the value after variable substitution.
 */
export function zakoduj(typ, vstup) {
  if (typ === 'ean13' || typ === 'ean8') {
    const p = pripravEan(vstup, typ === 'ean13' ? 13 : 8);
    if (p.chyba === 'kod.chyba.kontrolna') {
      return { chyba: p.chyba, ocakavana: p.ocakavana, navrh: p.hodnota };
    }
    if (p.chyba) return { chyba: p.chyba };
    return {
      moduly: eanModuly(p.hodnota),
      text: p.hodnota,
      hodnota: p.hodnota,
      kontrolna: p.kontrolna,
      dopocitana: p.dopocitana,
    };
  }
  const c = code128Hodnoty(vstup);
  if (c.chyba) return c;
  const text = String(vstup);
  return { moduly: code128Moduly(c.hodnoty), text, hodnota: text };
}
