// The measurement definition inside a set_measurement or change_measurement
// command: the recorder's XML measurement elements translated from the
// definition file, followed by the file itself in the program's base64 form,
// so that a later get_measurement gives the PC its own file back unchanged.
// All functions return 1 on success and 0 on failure, and show nothing.
#pragma once

// Builds the whole block ("\n<![CDATA[\n", translation, encoded file,
// "\n]]>\n") at the start of the buffer; on success *size becomes its length.
int prepare_set_change_measurement_xml(const char *path, char *buffer, int *size);
// Appends the definition file and lets the translator turn it into XML in place.
int add_translated_def_file(const char *path, char *buffer, int size);
// Appends "\n<name>\n", the file encoded on one line, and "\n</name>\n".
int add_base64_encoded_file(const char *path, const char *name, char *buffer, int size);
// Decodes the text between the first start marker and the first end marker
// after it into the output file.
int retrieve_base64_encoded_file(const char *outputPath, const char *startMarker, const char *endMarker,
                                 const char *text);

// The definition-to-XML translator lies above the link, which reaches it
// through this binding (the program binds it at start): it translates the
// definition text at the start of the buffer over it and answers the text
// length plus one, 0 when it fails. Without one every definition is refused.
typedef int (*DefToXmlTranslator)(char *buffer, int size);
void DefinitionBlock_BindTranslator(DefToXmlTranslator translator);
