/*
 * Converts entries of a colour table between YCrCb and RGB, saves and loads such a table as brace
 * text, and looks up countries and languages in two fixed lists. An export builds the whole text
 * in memory before it touches the file, and an import fills a separate table first, so a failure
 * leaves the caller's table as it was. The country and language functions share plain indexes into
 * the lists: the Find functions give an index or -1, and the Get functions answer an index out of
 * range with a neutral value. The lists are constant, so the lookups keep no state and may be
 * called in any order.
 */
#include "DVD/ifo/DVDTypes.h"

#include <cerrno>
#include <istream>
#include <ostream>
#include <sstream>

#include "Shared/BraceText.h"
#include "Shared/ByteOrder.h"
#include "Shared/FileFailure.h"
#include "platform/ReplacingFile.h"

namespace {

// A row's place in the table is the index that the country functions take and return, so a row put
// in the middle shifts the index of those after it.
struct CountryEntry {
  const char* name;
  const char* code2;
  const char* code3;
  // Written without the leading zeros of the ISO form, because C++ would read those as octal: 012
  // would be 10.
  std::uint16_t number;
};

// ISO 3166-1 as it stood in 2002, with the four codes that later left or changed: FX, YU, AN, TL
// (and Sudan with its numeric code of then).
const CountryEntry kCountries[] = {
    {"Afghanistan", "AF", "AFG", 4},
    {"Albania", "AL", "ALB", 8},
    {"Algeria", "DZ", "DZA", 12},
    {"American Samoa", "AS", "ASM", 16},
    {"Andorra", "AD", "AND", 20},
    {"Angola", "AO", "AGO", 24},
    {"Anguilla", "AI", "AIA", 660},
    {"Antarctica", "AQ", "ATA", 10},
    {"Antigua and Barbuda", "AG", "ATG", 28},
    {"Argentina", "AR", "ARG", 32},
    {"Armenia", "AM", "ARM", 51},
    {"Aruba", "AW", "ABW", 533},
    {"Australia", "AU", "AUS", 36},
    {"Austria", "AT", "AUT", 40},
    {"Azerbaijan", "AZ", "AZE", 31},
    {"Bahamas", "BS", "BHS", 44},
    {"Bahrain", "BH", "BHR", 48},
    {"Bangladesh", "BD", "BGD", 50},
    {"Barbados", "BB", "BRB", 52},
    {"Belarus", "BY", "BLR", 112},
    {"Belgium", "BE", "BEL", 56},
    {"Belize", "BZ", "BLZ", 84},
    {"Benin", "BJ", "BEN", 204},
    {"Bermuda", "BM", "BMU", 60},
    {"Bhutan", "BT", "BTN", 64},
    {"Bolivia", "BO", "BOL", 68},
    {"Bosnia and Herzegowina", "BA", "BIH", 70},
    {"Botswana", "BW", "BWA", 72},
    {"Bouvet Island", "BV", "BVT", 74},
    {"Brazil", "BR", "BRA", 76},
    {"British Indian Ocean Territory", "IO", "IOT", 86},
    {"Brunei Darussalam", "BN", "BRN", 96},
    {"Bulgaria", "BG", "BGR", 100},
    {"Burkina Faso", "BF", "BFA", 854},
    {"Burundi", "BI", "BDI", 108},
    {"Cambodia", "KH", "KHM", 116},
    {"Cameroon", "CM", "CMR", 120},
    {"Canada", "CA", "CAN", 124},
    {"Cape Verde", "CV", "CPV", 132},
    {"Cayman Islands", "KY", "CYM", 136},
    {"Central African Republic", "CF", "CAF", 140},
    {"Chad", "TD", "TCD", 148},
    {"Chile", "CL", "CHL", 152},
    {"China", "CN", "CHN", 156},
    {"Christmas Island", "CX", "CXR", 162},
    {"Cocos (Keeling) Islands", "CC", "CCK", 166},
    {"Colombia", "CO", "COL", 170},
    {"Comoros", "KM", "COM", 174},
    {"Congo, Democratic Republic of", "CD", "COD", 180},
    {"Congo, People's Republic of", "CG", "COG", 178},
    {"Cook Islands", "CK", "COK", 184},
    {"Costa Rica", "CR", "CRI", 188},
    {"Cote D'ivoire", "CI", "CIV", 384},
    {"Croatia", "HR", "HRV", 191},
    {"Cuba", "CU", "CUB", 192},
    {"Cyprus", "CY", "CYP", 196},
    {"Czech Republic", "CZ", "CZE", 203},
    {"Denmark", "DK", "DNK", 208},
    {"Djibouti", "DJ", "DJI", 262},
    {"Dominica", "DM", "DMA", 212},
    {"Dominican Republic", "DO", "DOM", 214},
    {"East Timor", "TL", "TLS", 626},
    {"Ecuador", "EC", "ECU", 218},
    {"Egypt", "EG", "EGY", 818},
    {"El Salvador", "SV", "SLV", 222},
    {"Equatorial Guinea", "GQ", "GNQ", 226},
    {"Eritrea", "ER", "ERI", 232},
    {"Estonia", "EE", "EST", 233},
    {"Ethiopia", "ET", "ETH", 231},
    {"Falkland Islands (Malvinas)", "FK", "FLK", 238},
    {"Faroe Islands", "FO", "FRO", 234},
    {"Fiji", "FJ", "FJI", 242},
    {"Finland", "FI", "FIN", 246},
    {"France", "FR", "FRA", 250},
    {"France, Metropolitan", "FX", "FXX", 249},
    {"French Guiana", "GF", "GUF", 254},
    {"French Polynesia", "PF", "PYF", 258},
    {"French Southern Territories", "TF", "ATF", 260},
    {"Gabon", "GA", "GAB", 266},
    {"Gambia", "GM", "GMB", 270},
    {"Georgia", "GE", "GEO", 268},
    {"Germany", "DE", "DEU", 276},
    {"Ghana", "GH", "GHA", 288},
    {"Gibraltar", "GI", "GIB", 292},
    {"Greece", "GR", "GRC", 300},
    {"Greenland", "GL", "GRL", 304},
    {"Grenada", "GD", "GRD", 308},
    {"Guadeloupe", "GP", "GLP", 312},
    {"Guam", "GU", "GUM", 316},
    {"Guatemala", "GT", "GTM", 320},
    {"Guinea", "GN", "GIN", 324},
    {"Guinea-Bissau", "GW", "GNB", 624},
    {"Guyana", "GY", "GUY", 328},
    {"Haiti", "HT", "HTI", 332},
    {"Heard and Mc Donald Islands", "HM", "HMD", 334},
    {"Honduras", "HN", "HND", 340},
    {"Hong Kong", "HK", "HKG", 344},
    {"Hungary", "HU", "HUN", 348},
    {"Iceland", "IS", "ISL", 352},
    {"India", "IN", "IND", 356},
    {"Indonesia", "ID", "IDN", 360},
    {"Iran (Islamic Republic of)", "IR", "IRN", 364},
    {"Iraq", "IQ", "IRQ", 368},
    {"Ireland", "IE", "IRL", 372},
    {"Israel", "IL", "ISR", 376},
    {"Italy", "IT", "ITA", 380},
    {"Jamaica", "JM", "JAM", 388},
    {"Japan", "JP", "JPN", 392},
    {"Jordan", "JO", "JOR", 400},
    {"Kazakhstan", "KZ", "KAZ", 398},
    {"Kenya", "KE", "KEN", 404},
    {"Kiribati", "KI", "KIR", 296},
    {"Korea, Democratic People's Republic of", "KP", "PRK", 408},
    {"Korea, Republic of", "KR", "KOR", 410},
    {"Kuwait", "KW", "KWT", 414},
    {"Kyrgyzstan", "KG", "KGZ", 417},
    {"Lao People's Democratic Republic", "LA", "LAO", 418},
    {"Latvia", "LV", "LVA", 428},
    {"Lebanon", "LB", "LBN", 422},
    {"Lesotho", "LS", "LSO", 426},
    {"Liberia", "LR", "LBR", 430},
    {"Libyan Arab Jamahiriya", "LY", "LBY", 434},
    {"Liechtenstein", "LI", "LIE", 438},
    {"Lithuania", "LT", "LTU", 440},
    {"Luxembourg", "LU", "LUX", 442},
    {"Macau", "MO", "MAC", 446},
    {"Macedonia", "MK", "MKD", 807},
    {"Madagascar", "MG", "MDG", 450},
    {"Malawi", "MW", "MWI", 454},
    {"Malaysia", "MY", "MYS", 458},
    {"Maldives", "MV", "MDV", 462},
    {"Mali", "ML", "MLI", 466},
    {"Malta", "MT", "MLT", 470},
    {"Marshall Islands", "MH", "MHL", 584},
    {"Martinique", "MQ", "MTQ", 474},
    {"Mauritania", "MR", "MRT", 478},
    {"Mauritius", "MU", "MUS", 480},
    {"Mayotte", "YT", "MYT", 175},
    {"Mexico", "MX", "MEX", 484},
    {"Micronesia, Federated States of", "FM", "FSM", 583},
    {"Moldova, Republic of", "MD", "MDA", 498},
    {"Monaco", "MC", "MCO", 492},
    {"Mongolia", "MN", "MNG", 496},
    {"Montserrat", "MS", "MSR", 500},
    {"Morocco", "MA", "MAR", 504},
    {"Mozambique", "MZ", "MOZ", 508},
    {"Myanmar", "MM", "MMR", 104},
    {"Namibia", "NA", "NAM", 516},
    {"Nauru", "NR", "NRU", 520},
    {"Nepal", "NP", "NPL", 524},
    {"Netherlands", "NL", "NLD", 528},
    {"Netherlands Antilles", "AN", "ANT", 530},
    {"New Caledonia", "NC", "NCL", 540},
    {"New Zealand", "NZ", "NZL", 554},
    {"Nicaragua", "NI", "NIC", 558},
    {"Niger", "NE", "NER", 562},
    {"Nigeria", "NG", "NGA", 566},
    {"Niue", "NU", "NIU", 570},
    {"Norfolk Island", "NF", "NFK", 574},
    {"Northern Mariana Islands", "MP", "MNP", 580},
    {"Norway", "NO", "NOR", 578},
    {"Oman", "OM", "OMN", 512},
    {"Pakistan", "PK", "PAK", 586},
    {"Palau", "PW", "PLW", 585},
    {"Palestinian Territory, occupied", "PS", "PSE", 275},
    {"Panama", "PA", "PAN", 591},
    {"Papua New Guinea", "PG", "PNG", 598},
    {"Paraguay", "PY", "PRY", 600},
    {"Peru", "PE", "PER", 604},
    {"Philippines", "PH", "PHL", 608},
    {"Pitcairn", "PN", "PCN", 612},
    {"Poland", "PL", "POL", 616},
    {"Portugal", "PT", "PRT", 620},
    {"Puerto Rico", "PR", "PRI", 630},
    {"Qatar", "QA", "QAT", 634},
    {"Reunion", "RE", "REU", 638},
    {"Romania", "RO", "ROU", 642},
    {"Russian Federation", "RU", "RUS", 643},
    {"Rwanda", "RW", "RWA", 646},
    {"Saint Kitts and Nevis", "KN", "KNA", 659},
    {"Saint Lucia", "LC", "LCA", 662},
    {"Saint Vincent and The Grenadines", "VC", "VCT", 670},
    {"Samoa", "WS", "WSM", 882},
    {"San Marino", "SM", "SMR", 674},
    {"Sao Tome and Principe", "ST", "STP", 678},
    {"Saudi Arabia", "SA", "SAU", 682},
    {"Senegal", "SN", "SEN", 686},
    {"Seychelles", "SC", "SYC", 690},
    {"Sierra Leone", "SL", "SLE", 694},
    {"Singapore", "SG", "SGP", 702},
    {"Slovakia (Slovak Republic)", "SK", "SVK", 703},
    {"Slovenia", "SI", "SVN", 705},
    {"Solomon Islands", "SB", "SLB", 90},
    {"Somalia", "SO", "SOM", 706},
    {"South Africa", "ZA", "ZAF", 710},
    {"South Georgia and The South Sandwich Islands", "GS", "SGS", 239},
    {"Spain", "ES", "ESP", 724},
    {"Sri Lanka", "LK", "LKA", 144},
    {"St. Helena", "SH", "SHN", 654},
    {"St. Pierre and Miquelon", "PM", "SPM", 666},
    {"Sudan", "SD", "SDN", 736},
    {"Suriname", "SR", "SUR", 740},
    {"Svalbard and Jan Mayen Islands", "SJ", "SJM", 744},
    {"Swaziland", "SZ", "SWZ", 748},
    {"Sweden", "SE", "SWE", 752},
    {"Switzerland", "CH", "CHE", 756},
    {"Syrian Arab Republic", "SY", "SYR", 760},
    {"Taiwan", "TW", "TWN", 158},
    {"Tajikistan", "TJ", "TJK", 762},
    {"Tanzania, United Republic of", "TZ", "TZA", 834},
    {"Thailand", "TH", "THA", 764},
    {"Togo", "TG", "TGO", 768},
    {"Tokelau", "TK", "TKL", 772},
    {"Tonga", "TO", "TON", 776},
    {"Trinidad and Tobago", "TT", "TTO", 780},
    {"Tunisia", "TN", "TUN", 788},
    {"Turkey", "TR", "TUR", 792},
    {"Turkmenistan", "TM", "TKM", 795},
    {"Turks and Caicos Islands", "TC", "TCA", 796},
    {"Tuvalu", "TV", "TUV", 798},
    {"Uganda", "UG", "UGA", 800},
    {"Ukraine", "UA", "UKR", 804},
    {"United Arab Emirates", "AE", "ARE", 784},
    {"United Kingdom", "GB", "GBR", 826},
    {"United States", "US", "USA", 840},
    {"United States Minor Outlying Islands", "UM", "UMI", 581},
    {"Uruguay", "UY", "URY", 858},
    {"Uzbekistan", "UZ", "UZB", 860},
    {"Vanuatu", "VU", "VUT", 548},
    {"Vatican City State (Holy See)", "VA", "VAT", 336},
    {"Venezuela", "VE", "VEN", 862},
    {"Viet Nam", "VN", "VNM", 704},
    {"Virgin Islands (British)", "VG", "VGB", 92},
    {"Virgin Islands (U.S.)", "VI", "VIR", 850},
    {"Wallis And Futuna Islands", "WF", "WLF", 876},
    {"Western Sahara", "EH", "ESH", 732},
    {"Yemen", "YE", "YEM", 887},
    {"Yugoslavia", "YU", "YUG", 891},
    {"Zambia", "ZM", "ZMB", 894},
    {"Zimbabwe", "ZW", "ZWE", 716},
};
// Catches a row lost or added by mistake. A wanted change of the table must also change this
// number and kCountryCount, which the range checks use.
static_assert(sizeof(kCountries) / sizeof(kCountries[0]) == 240);

// The code is two lower-case letters. FindLanguage compares them byte by byte, so a row in
// capitals would not be found by a lower-case code.
struct LanguageEntry {
  const char* name;
  const char* code;
};

// ISO 639 as it stood in 1989 (Hebrew iw, Moldavian mo, Serbo-Croatian sh).
const LanguageEntry kLanguages[] = {
    {"Abkhazian", "ab"},
    {"Afar", "aa"},
    {"Afan(Oromo)", "om"},
    {"Afrikaans", "af"},
    {"Albanian", "sq"},
    {"Amharic", "am"},
    {"Arabic", "ar"},
    {"Armenian", "hy"},
    {"Assamese", "as"},
    {"Aymara", "ay"},
    {"Azerbaijani", "az"},
    {"Bashkir", "ba"},
    {"Basque", "eu"},
    {"Bengali;Bangla", "bn"},
    {"Bhutani", "dz"},
    {"Bihari", "bh"},
    {"Bislama", "bi"},
    {"Breton", "br"},
    {"Bulgarian", "bg"},
    {"Burmese", "my"},
    {"Byelorussian", "be"},
    {"Cambodian", "km"},
    {"Catalan", "ca"},
    {"Chinese", "zh"},
    {"Corsican", "co"},
    {"Croatian", "hr"},
    {"Czech", "cs"},
    {"Danish", "da"},
    {"Dutch", "nl"},
    {"English", "en"},
    {"Esperanto", "eo"},
    {"Estonian", "et"},
    {"Faroese", "fo"},
    {"Fiji", "fj"},
    {"Finnish", "fi"},
    {"French", "fr"},
    {"Frisian", "fy"},
    {"Galician", "gl"},
    {"Georgian", "ka"},
    {"German", "de"},
    {"Greek", "el"},
    {"Greenlandic", "kl"},
    {"Guarani", "gn"},
    {"Gujarati", "gu"},
    {"Hausa", "ha"},
    {"Hebrew", "iw"},
    {"Hindi", "hi"},
    {"Hungarian", "hu"},
    {"Icelandic", "is"},
    {"Indonesian", "id"},
    {"Interlingua", "ia"},
    {"Interlingue", "ie"},
    {"Inuktitut", "iu"},
    {"Inupiak", "ik"},
    {"Irish", "ga"},
    {"Italian", "it"},
    {"Japanese", "ja"},
    {"Javanese", "jv"},
    {"Kannada", "kn"},
    {"Kashmiri", "ks"},
    {"Kazakh", "kk"},
    {"Kinyarwanda", "rw"},
    {"Kirghiz", "ky"},
    {"Kirundi", "rn"},
    {"Korean", "ko"},
    {"Kurdish", "ku"},
    {"Laothian", "lo"},
    {"Latin", "la"},
    {"Latvian;Lettish", "lv"},
    {"Lingala", "ln"},
    {"Lithuanian", "lt"},
    {"Macedonian", "mk"},
    {"Malagasy", "mg"},
    {"Malay", "ms"},
    {"Malayalam", "ml"},
    {"Maltese", "mt"},
    {"Maori", "mi"},
    {"Marathi", "mr"},
    {"Moldavian", "mo"},
    {"Mongolian", "mn"},
    {"Nauru", "na"},
    {"Nepali", "ne"},
    {"Norwegian", "no"},
    {"Occitan", "oc"},
    {"Oriya", "or"},
    {"Pashto;Pushto", "ps"},
    {"Persian(Farsi)", "fa"},
    {"Polish", "pl"},
    {"Portuguese", "pt"},
    {"Punjabi", "pa"},
    {"Quechua", "qu"},
    {"Rhaeto-Romance", "rm"},
    {"Romanian", "ro"},
    {"Russian", "ru"},
    {"Samoan", "sm"},
    {"Sangho", "sg"},
    {"Sanskrit", "sa"},
    {"Scots Gaelic", "gd"},
    {"Serbian", "sr"},
    {"Serbo-Croatian", "sh"},
    {"Sesotho", "st"},
    {"Setswana", "tn"},
    {"Shona", "sn"},
    {"Sindhi", "sd"},
    {"Singhalese", "si"},
    {"Siswat", "ss"},
    {"Slovak", "sk"},
    {"Slovenian", "sl"},
    {"Somali", "so"},
    {"Spanish", "es"},
    {"Sundanese", "su"},
    {"Swahili", "sw"},
    {"Swedish", "sv"},
    {"Tagalog", "tl"},
    {"Tajik", "tg"},
    {"Tamil", "ta"},
    {"Tatar", "tt"},
    {"Telugu", "te"},
    {"Thai", "th"},
    {"Tibetan", "bo"},
    {"Tigrinya", "ti"},
    {"Tonga", "to"},
    {"Tsonga", "ts"},
    {"Turkish", "tr"},
    {"Turkmen", "tk"},
    {"Twi", "tw"},
    {"Uigur", "ug"},
    {"Ukrainian", "uk"},
    {"Urdu", "ur"},
    {"Uzbek", "uz"},
    {"Vietnamese", "vi"},
    {"Volapuk", "vo"},
    {"Welsh", "cy"},
    {"Wolof", "wo"},
    {"Xhosa", "xh"},
    {"Yiddish", "yi"},
    {"Yoruba", "yo"},
    {"Zhuang", "za"},
    {"Zulu", "zu"},
};
// Goes together with kLanguageCount in the same way: if the count were larger than the table, the
// lookups would read past its end.
static_assert(sizeof(kLanguages) / sizeof(kLanguages[0]) == 139);

// Both counts are int, like the indexes, so that the range checks can compare a negative index
// without a conversion.
constexpr int kCountryCount = 240;
constexpr int kLanguageCount = 139;
// What the functions that return names or country codes as text give for an index out of range.
// The numeric functions give 0 instead.
const char kUndefined[] = "undefined";

// Compares the ranges directly instead of using isalpha, so the locale plays no part and a
// negative char is simply no letter.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void CopyClut(CClut& target, const CClut& source) { target = source; }

// The range is settled before the cast, since converting a double that does not fit the byte is
// undefined in C++. The cast drops the fraction and does not round: 254.9 gives 254.
std::uint8_t ClampToByte(double value) {
  if (!(value > 0)) return 0;  // below 0, and NaN
  if (value > 255) return 255;
  return static_cast<std::uint8_t>(value);
}

// Takes bytes 1, 2 and 3 of the entry as Y, Cr and Cb; byte 0 plays no part.
bool YCrCbToRgb(const CClut& table, int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  if (index < 0 || index >= kClutEntries) {
    // The outputs are set to black even on failure, so a caller that ignores the answer still has
    // defined values.
    r = g = b = 0;
    return false;
  }
  const CClutEntry& e = table[static_cast<std::size_t>(index)];
  // Video luma runs from 16 for black to 235 for white, and the factor stretches that to the full
  // range: 16 gives 0, and 235 gives 219 x 1.164 = 254.9, which is cut to 254.
  double y = (double(e[1]) - 16) * 1.164;
  // The colour differences are stored around 128, so 128 means no colour and lower values are
  // negative. The subtraction is done in double to keep the sign.
  double cr = double(e[2]) - 128;
  double cb = double(e[3]) - 128;
  // Y 81, Cr 239 and Cb 90 give 75.66 + 177.16 = 252 for red, 0.28 and so 0 for green, and -1.02,
  // clamped to 0, for blue.
  r = ClampToByte(y + 1.596 * cr);
  g = ClampToByte(y - 0.813 * cr - 0.391 * cb);
  b = ClampToByte(y + 2.018 * cb);
  return true;
}

// The reverse of YCrCbToRgb for one entry. It writes bytes 1 to 3 and leaves byte 0 as it was; an
// index out of range changes nothing.
bool RgbToYCrCb(CClut& table, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (index < 0 || index >= kClutEntries) return false;
  CClutEntry& e = table[static_cast<std::size_t>(index)];
  // Copied to double first, so the sums below are neither cut to integers nor wrapped on the way.
  const double R = r, G = g, B = b;
  // The three factors add up to 0.859, which maps 0 to 255 onto 16 to 235: white gives 219.05 + 16
  // = 235.
  e[1] = ClampToByte(0.257 * R + 0.504 * G + 0.098 * B + 16);
  // The factors of each colour difference add up to 0, so greys stay at about 128. Pure red gives
  // Y 81, Cr 239 and Cb 90, which YCrCbToRgb turns into 252, 0, 0: the way there and back is not
  // exact, so repeated conversion can drift.
  e[2] = ClampToByte(0.439 * R - 0.368 * G - 0.071 * B + 128);
  e[3] = ClampToByte(0.439 * B - 0.148 * R - 0.291 * G + 128);
  return true;
}

// Writes one row per entry with Y, Cr and Cb in that order, in the form ReadClutText expects. Byte
// 0 is not part of the text and is lost on the way through a file.
bool WriteClutText(const CClut& table, std::ostream& out) {
  out << "{\n";
  // The values are cast to unsigned because a stream writes a uint8_t as a character: 65 would
  // come out as A. Rows have no comma between them, and the reader accepts none.
  for (const CClutEntry& e : table)
    out << "   { " << unsigned(e[1]) << " , " << unsigned(e[2]) << " , " << unsigned(e[3]) << " }\n";
  out << "}\n";
  // One test at the end is enough, as a stream that has failed stays failed.
  return !out.fail();
}

bool ReadClutText(CClut& table, std::istream& in) {
  // Filled in place of the caller's table and copied over only when the whole text has been read.
  CClut read{};
  if (!ExpectChar(in, '{')) return false;
  // The number of rows is fixed by the table: with a row missing, the closing brace stands where
  // an opening one is expected, and the read fails.
  for (CClutEntry& e : read) {
    // The text has no value for byte 0, so an import sets it to 0 in every entry, whatever the
    // table held before.
    e[0] = 0;
    if (!ExpectChar(in, '{') || !ReadLowByte(in, e[1]) || !ExpectChar(in, ',') || !ReadLowByte(in, e[2]) ||
        !ExpectChar(in, ',') || !ReadLowByte(in, e[3]) || !ExpectChar(in, '}'))
      return false;
  }
  // A row too many is caught here, since another opening brace would stand in this place. What
  // follows the closing brace is not looked at.
  if (!ExpectChar(in, '}')) return false;
  table = read;
  return true;
}

// Answers false on failure and puts the reason into error, which may be null when the caller does
// not want it.
bool ExportClutFile(const std::string& path, const CClut& table, std::string* error) {
  std::ostringstream text;
  // Writing to memory first means that a failure at this point has not touched the file.
  if (!WriteClutText(table, text)) {
    if (error) *error = kClutExportFailed;
    return false;
  }
  // A replacing file: a full disk leaves the old file, or none, never half a table; a FIFO, a socket
  // or a device named as the target is refused, neither written into, waited on nor replaced.
  if (!platform::ReplaceFileContents(path, text.str().data(), text.str().size())) {
    // errno still belongs to the failed replacement here; a library call put in between could
    // overwrite it.
    if (error) *error = WithFileFailure(kClutExportFailed, path, errno);
    return false;
  }
  return true;
}

// Opening and reading share one message, so the caller cannot tell a missing file from a malformed
// one. In both cases the table keeps its contents, because ReadClutText assigns it last.
bool ImportClutFile(const std::string& path, CClut& table, std::string* error) {
  std::istringstream in;
  // The order matters: the first call fills the stream that the second one reads, and when it
  // fails the second is skipped.
  if (!OpenBraceTextFile(path, in) || !ReadClutText(table, in)) {
    if (error) *error = kClutImportFailed;
    return false;
  }
  return true;
}

// Valid indexes run from 0 to one less than this, which is 239.
int GetCountryCount() { return kCountryCount; }

std::string GetCountryName(int index) {
  // The test for negative values lets the result of FindCountry be passed straight in: its -1
  // comes out as "undefined".
  if (index < 0 || index >= kCountryCount) return kUndefined;
  return kCountries[index].name;
}

std::string GetCountryCode(int index) {
  // The two-letter code, or the nine-letter "undefined", so a caller with room for two letters
  // must check the index first.
  if (index < 0 || index >= kCountryCount) return kUndefined;
  return kCountries[index].code2;
}

std::string GetCountryCode3(int index) {
  if (index < 0 || index >= kCountryCount) return kUndefined;
  return kCountries[index].code3;
}

std::uint16_t GetCountryNumber(int index) {
  // No row of the table has the number 0, so 0 clearly means an index out of range.
  if (index < 0 || index >= kCountryCount) return 0;
  return kCountries[index].number;
}

// Goes through the table from the start and gives the index of the first row with the number: 8
// gives 1, for Albania. The rows are ordered by name and not by number, so a binary search would
// not work here.
int FindCountry(std::uint16_t number) {
  for (int i = 0; i < kCountryCount; ++i)
    if (kCountries[i].number == number) return i;
  // Also the answer for 0, which GetCountryNumber gives for a bad index, so a failed lookup stays
  // failed when it is passed back.
  return -1;
}

// Valid indexes run from 0 to 138.
int GetLanguageCount() { return kLanguageCount; }

std::string GetLanguageName(int index) {
  // As with the countries, the -1 of FindLanguage may be passed in and gives "undefined".
  if (index < 0 || index >= kLanguageCount) return kUndefined;
  return kLanguages[index].name;
}

// Returns just the two letters without a closing zero, so the data must not be used as a C string.
// An index out of range gives two zero bytes, which are no letters and make LanguageCodeText
// return an empty string.
std::array<char, 2> GetLanguageCode(int index) {
  if (index < 0 || index >= kLanguageCount) return {0, 0};
  return {kLanguages[index].code[0], kLanguages[index].code[1]};
}

// The two letters as one number with the first letter in the high byte, whatever the byte order of
// the machine: "en" is 0x65 and 0x6E and gives 0x656E. An index out of range gives 0.
std::uint16_t GetLanguageCodeValue(int index) {
  std::array<char, 2> code = GetLanguageCode(index);
  return GetBigEndian16(reinterpret_cast<const std::uint8_t*>(code.data()));
}

// Reads exactly two characters, so code needs no closing zero. The comparison is exact: "en" is
// found, while "EN" gives -1, and so does "he", as the table lists Hebrew under "iw".
int FindLanguage(const char code[2]) {
  if (!code) return -1;
  for (int i = 0; i < kLanguageCount; ++i)
    if (kLanguages[i].code[0] == code[0] && kLanguages[i].code[1] == code[1]) return i;
  return -1;
}

// Tests for letters only and not against the table, so an unlisted code such as "he" is still
// shown, in the case it was given. Zero bytes or other characters give an empty string.
std::string LanguageCodeText(const char code[2]) {
  if (!code || !IsAsciiLetter(code[0]) || !IsAsciiLetter(code[1])) return std::string();
  // The length is given because the code need not end in a zero; without it the string would read
  // on past the two letters.
  return std::string(code, 2);
}

// Compares the raw bytes, so case counts and two codes of zero bytes are equal. Unlike
// FindLanguage it does not test for null, so both pointers must point to two characters.
bool SameLanguageCode(const char a[2], const char b[2]) { return a[0] == b[0] && a[1] == b[1]; }
