// The way back from a stored measurement's data to the definition file the
// PC stored with it: the file travels in the program's base64 form between
// "\n<original_def_file>\n" and "\n</original_def_file>\n".
#pragma once

// Replaces the text with the definition file (it must fit size bytes with
// its NUL): its length plus one, 0 on failure. The text is cut at the
// closing marker even when decoding then fails.
int cv1_xml_to_def(char *text, int size);
