#include "ide/wizards/wizheadernames.h"

#include <cctype>

namespace wizards {

namespace {

struct THeaderNames {
    const char* header;
    const char* names;  // blank-separated
};

// Each header's names in the C standard (C99), the members of the
// structures it declares among them.
const THeaderNames kHeaderNames[] = {
    {"assert.h", "assert"},
    {"ctype.h",
     "isalnum isalpha isblank iscntrl isdigit isgraph islower isprint ispunct isspace isupper "
     "isxdigit tolower toupper"},
    {"errno.h", "errno EDOM EILSEQ ERANGE"},
    {"float.h",
     "FLT_ROUNDS FLT_EVAL_METHOD FLT_RADIX DECIMAL_DIG "
     "FLT_MANT_DIG FLT_DIG FLT_MIN_EXP FLT_MIN_10_EXP FLT_MAX_EXP FLT_MAX_10_EXP FLT_MAX "
     "FLT_EPSILON FLT_MIN DBL_MANT_DIG DBL_DIG DBL_MIN_EXP DBL_MIN_10_EXP DBL_MAX_EXP "
     "DBL_MAX_10_EXP DBL_MAX DBL_EPSILON DBL_MIN LDBL_MANT_DIG LDBL_DIG LDBL_MIN_EXP "
     "LDBL_MIN_10_EXP LDBL_MAX_EXP LDBL_MAX_10_EXP LDBL_MAX LDBL_EPSILON LDBL_MIN"},
    {"limits.h",
     "CHAR_BIT SCHAR_MIN SCHAR_MAX UCHAR_MAX CHAR_MIN CHAR_MAX MB_LEN_MAX SHRT_MIN SHRT_MAX "
     "USHRT_MAX INT_MIN INT_MAX UINT_MAX LONG_MIN LONG_MAX ULONG_MAX LLONG_MIN LLONG_MAX "
     "ULLONG_MAX"},
    {"locale.h",
     "lconv NULL LC_ALL LC_COLLATE LC_CTYPE LC_MONETARY LC_NUMERIC LC_TIME setlocale localeconv "
     "decimal_point thousands_sep grouping mon_decimal_point mon_thousands_sep mon_grouping "
     "positive_sign negative_sign currency_symbol frac_digits p_cs_precedes n_cs_precedes "
     "p_sep_by_space n_sep_by_space p_sign_posn n_sign_posn int_curr_symbol int_frac_digits "
     "int_p_cs_precedes int_n_cs_precedes int_p_sep_by_space int_n_sep_by_space "
     "int_p_sign_posn int_n_sign_posn"},
    {"math.h",
     "float_t double_t HUGE_VAL HUGE_VALF HUGE_VALL INFINITY NAN FP_INFINITE FP_NAN FP_NORMAL "
     "FP_SUBNORMAL FP_ZERO FP_FAST_FMA FP_FAST_FMAF FP_FAST_FMAL FP_ILOGB0 FP_ILOGBNAN "
     "MATH_ERRNO MATH_ERREXCEPT math_errhandling fpclassify isfinite isinf isnan isnormal "
     "signbit isgreater isgreaterequal isless islessequal islessgreater isunordered"},
    {"setjmp.h", "jmp_buf setjmp longjmp"},
    {"stdio.h",
     "size_t FILE fpos_t NULL _IOFBF _IOLBF _IONBF BUFSIZ EOF FOPEN_MAX FILENAME_MAX L_tmpnam "
     "SEEK_CUR SEEK_END SEEK_SET TMP_MAX stderr stdin stdout remove rename tmpfile tmpnam "
     "fclose fflush fopen freopen setbuf setvbuf fprintf fscanf printf scanf snprintf sprintf "
     "sscanf vfprintf vfscanf vprintf vscanf vsnprintf vsprintf vsscanf fgetc fgets fputc "
     "fputs getc getchar gets putc putchar puts ungetc fread fwrite fgetpos fseek fsetpos "
     "ftell rewind clearerr feof ferror perror"},
    {"stddef.h", "ptrdiff_t size_t wchar_t NULL offsetof"},
    {"stdlib.h",
     "size_t wchar_t div_t ldiv_t lldiv_t quot rem NULL EXIT_FAILURE EXIT_SUCCESS RAND_MAX "
     "MB_CUR_MAX atof atoi atol atoll strtod strtof strtold strtol strtoll strtoul strtoull "
     "rand srand calloc free malloc realloc abort atexit exit _Exit getenv system bsearch "
     "qsort abs labs llabs div ldiv lldiv mblen mbtowc wctomb mbstowcs wcstombs"},
    {"string.h",
     "size_t NULL memcpy memmove strcpy strncpy strcat strncat memcmp strcmp strcoll strncmp "
     "strxfrm memchr strchr strcspn strpbrk strrchr strspn strstr strtok memset strerror "
     "strlen"},
};

// math.h's functions, each also with the suffixes f (float) and l (long
// double).
const char* const kMathFunctions =
    "acos asin atan atan2 cos sin tan acosh asinh atanh cosh sinh tanh exp exp2 expm1 frexp "
    "ilogb ldexp log log10 log1p log2 logb modf scalbn scalbln cbrt fabs hypot pow sqrt erf "
    "erfc lgamma tgamma ceil floor nearbyint rint lrint llrint round lround llround trunc fmod "
    "remainder remquo copysign nan nextafter nexttoward fdim fmax fmin fma";

void AddWords(std::vector<std::string>& names, const char* text, const char* suffix = "") {
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(' ', start);
        if (end == std::string_view::npos) end = all.size();
        if (end > start) names.push_back(std::string(all.substr(start, end - start)) + suffix);
        start = end + 1;
    }
}

bool IsUpperOrDigit(char ch) {
    return std::isupper(static_cast<unsigned char>(ch)) != 0 ||
           std::isdigit(static_cast<unsigned char>(ch)) != 0;
}

}  // namespace

std::vector<std::string> StandardHeaderNames(std::string_view header) {
    std::vector<std::string> names;
    for (const THeaderNames& h : kHeaderNames)
        if (header == h.header) AddWords(names, h.names);
    if (header == "math.h")
        for (const char* suffix : {"", "f", "l"}) AddWords(names, kMathFunctions, suffix);
    return names;
}

bool HeaderReservesName(std::string_view header, std::string_view name) {
    // The macros the library may add: errno.h's error numbers, E and a
    // digit or a capital; locale.h's categories, LC_ and a capital. The
    // reservation reads the name as written.
    if (header == "errno.h") return name.size() >= 2 && name[0] == 'E' && IsUpperOrDigit(name[1]);
    if (header == "locale.h")
        return name.size() >= 4 && name.substr(0, 3) == "LC_" &&
               std::isupper(static_cast<unsigned char>(name[3])) != 0;
    return false;
}

}  // namespace wizards
