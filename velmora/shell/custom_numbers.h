// Number helpers: values formatted for their magnitude, export numbers with
// the table options' decimal separator, FFT sizes, byte counts and in-place
// linear scaling of typed arrays.
#pragma once

int ConvertFloatToString(double value, double reference, char *text);
// The scale factor (a power of 1000, as a float) and the Fmt format (at most
// 15 characters: "%s<%f[pN]" plus an exponent suffix such as "e+3") that
// write numbers of the magnitude of value; the caller formats v * factor.
void AusgabeFormatErmitteln(float value, float *factor, char *format);
// The value scaled to an SI prefix ("p" .. "T", empty for 1 <= |v| < 1000
// and for 0); returns 0.
int SI_nummer(double value, double *scaled, char *prefix);
// Static results, overwritten by the next call.
char *excel_float_sprintf(double value);
char *excel_int_sprintf(int value);
// '.' becomes ',' unless the Excel conversion option is on; ';' becomes '.'.
int convert_points_format(char *text);
// sizes[0] = 32 and sizes[k] = 32 * 2^k (k = 1 .. 11) while count reaches it;
// returns the number filled after place 0 (place 0 is 0 when none).
int get_n2_number(int count, int *sizes);
int byte_in_Mkbyte(unsigned byteCount, char *text);
// x := gain * x + offset over count elements of the run-time data type code.
int MyLinEv1DInPlace(void *array, int dataType, int count, double gain, double offset);
int MyLinEv1DInPlace_ABS(float *array, int dataType, int count, double gain, double offset);
