// What the current file-type chooser holds, as the readers of the
// evaluation ask it: the type tags, the loaded time index, the definition
// file and the kind of a file-type button. The chooser panels set it.
#pragma once

struct IndexDat;  // the time index of a measurement, 18 kinds

enum { kFileTypeKinds = 18, kFileTypeTagSize = 4, kDefFileNameSize = 260 };

// One file-type button's record (its callback data); the kind comes first.
struct FileType {
  int kind;
};

// Tag table of the current chooser (18 tags of at most 3 characters);
// null while no chooser is current.
extern char (*Filetype_name)[kFileTypeTagSize];
IndexDat *get_src_index_struct(void);
// Copies the current chooser's definition file name; 0.
int get_active_deffilename(char *buffer);
// The kind of a file-type button, -1 without a record.
int GetInt_FileTye(int panel, int control);

// Makes a chooser's tables the current ones (null: none).
void FileTypeChooser_SetCurrent(char (*tags)[kFileTypeTagSize], IndexDat *index, const char *defFileName);
