// Stand-ins for services of modules that come later (evaluation and graph
// display, settings editor, transfer, tree view, emulation panel, printing).
// They keep the call shapes; what they cannot know yet comes from hooks.
// The definition registry and the mailbox are real modules above the shell,
// reached through shell_services.
#pragma once

#include <string>
#include <vector>

#include "control_layout.h"
#include "main_window.h"
#include "win_treeview.h"


// What the stand-ins saw.
int Standins_CursorMoves(void);  // calls of the evaluation panel's cursor move (the doubles count)
void Standins_NoteCursorMove(void);
void Standins_Reset(void);

// Firmware services as the shell's own tests see them (services:: falls back
// to these while the program has not registered the firmware module).
void Standins_set_corvantype_for_install(const char *typeWord);
int Standins_checkversion(int type, const char *stationPath, char *versionText);
// What they saw, one line per call ("SetDirectDevice 3 ..."), and the answer
// checkversion gives (default 1).
std::vector<std::string> Standins_LinkCalls(void);
void Standins_SetCheckVersionAnswer(int answer);

// Services the main window calls: graph
// placement, the tree view, the emulation panel, the close callbacks of the
// evaluation, transfer and graph panels (which discard
// their panel), graph maximising. Each
// call is recorded as one line ("graph_shut 12").
void Standins_VersatzGraphPanel(int panel, int previousPanel);
int Standins_GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width);
int Standins_Transfer_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Standins_graph_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Standins_SetWindowToMaxOrNorm(int panel, int maximiseControl, int restoreControl, int mode);
std::vector<std::string> Standins_PanelCalls(void);
// Adds a line to the panel calls (test doubles of the services record there).
void Standins_Record(const std::string &call);
void Standins_RecordLink(const std::string &call);  // among Standins_LinkCalls

// Start-up, dispatch and shutdown partners (evaluation, transfer, recorder dialogs, firmware,
// mailbox, printing, export, start-up screen, menu state). Recorded like the
// others; the answers that matter come from the setters below.
int Standins_DiagrammAttributeInitialisieren(int mode);
// Recorded as "Transfer_Proc mode [directory] [file]".
int Standins_Transfer_Proc(int mode, const char *directory, const char *file);
int Standins_installieren(int type, const char *address, int flag);
int Standins_config_graphcolor(int mode, int graphPanel);
void Standins_SetInstallResult(int result);     // installieren (default 0)

// Graph tool panel, evaluation chooser and connection menus as the menu
// state reads them.
int icon_graphpanel(void);
// Settings editor services.
// 0: the hardware panel's next opening hands its scale factors to the
// evaluation as reference factors too; set again by that opening.
extern int scale_flag;
void reset_scale_flag(void);
void Standins_SetEvaluationChooser(int panel, int *flags);  // the evaluation-set panel and its flags
// What the doubles of the evaluation chooser answer (set above).
int Standins_EvaluationChoicePanel(void);
int *Standins_EvaluationFlags(void);
// Graph tool-panel buttons as the graph menu presses them (recorded).
#define STANDIN_CTRL_HANDLER(name) int name(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
STANDIN_CTRL_HANDLER(Standins_ZoomIn)
STANDIN_CTRL_HANDLER(Standins_ZoomOut)
STANDIN_CTRL_HANDLER(Standins_DisplayAll)
STANDIN_CTRL_HANDLER(Standins_zeit_abs_rel)
STANDIN_CTRL_HANDLER(Standins_callbackline)
STANDIN_CTRL_HANDLER(Standins_activplot)
STANDIN_CTRL_HANDLER(Standins_full_size)
STANDIN_CTRL_HANDLER(Standins_printg)
STANDIN_CTRL_HANDLER(Standins_clipboard)
STANDIN_CTRL_HANDLER(Standins_WriteValuesToTable)
STANDIN_CTRL_HANDLER(Standins_data_file)
STANDIN_CTRL_HANDLER(Standins_print_html)
#undef STANDIN_CTRL_HANDLER
void Standins_SetGraphToolPanel(int panel);

// The diagram's information text (recorded; the information text is
// whatever "TmpData.txt" already holds). Without the
// graph display registered, the graph kind of a graph panel (attribute id 2,
// an int) is set by tests; other panels and ids answer -1.
int Standins_PegelZeitDiagramExportieren(int panel, int graph, int width);
int Standins_GetGraphAttribute(int panel, int id, void *value);
void Standins_SetGraphKind(int panel, int kind);

// Services of the evaluation sets, the event evaluation and the reports
// that the evaluation records and the graph display ask. Each call is
// recorded as one line ("get_summe_abgang 3"); the answers are set by tests.
struct graph_datastruct;
struct gr_prep_data;
struct InfoBuffer;
enum { kStandinFeeders = 12, kStandinInputNameSize = 100 };
int get_evaluation_set_actual(void);
int *get_m4_aktiv(int feeder);      // the feeder's active flag (0 .. 11)
int get_summe_abgang(int feeder);   // 1: the feeder belongs to the feeder sum (the feeder module's)
int m4_get_abgang_name(int feeder, char *name);
// The online feeder labels: the name (which 0) or phase 1 .. 3's name, the
// unit text, and whether units were given (1). Null outside the feeders.
const char *get_m4_abgang(int feeder, int which);
char *get_m4_unit(int feeder);
int get_m4_einheit(void);
// Offset of the online data's time count to the graph's time base: element 0.
extern int ONLINE_UNC_TIME_OFFS[4];
const char *get_digital_online_kanal_name(int input);
// The event links until the program registers them (services::).
int Standins_link_from_event_to_xt_graph(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);
// -1 unless the link text starts with "U", "I" or "P".
int Standins_process_to_link_from_event(double begin, double duration, const char *linkText, int channel, int lineToLine);
int SetTimepanCursorPosition(double start, double end);
// No export items are being recorded: does nothing but record the call
// (set, kind, name, buffer count, the extra number and the feeder mask)
// as "add_to_protocol_ini ...".
int Standins_add_to_protocol_ini(graph_datastruct *diagram, gr_prep_data *record, InfoBuffer *buffer, int evaluationSet,
                        int prepKind, const char *name, const char *text1, const char *text2, short bufferCount,
                        int extra, int feederMask);
int start_word(const char *document);
// The answers.
void Standins_SetFeederName(int feeder, const char *name);
// Phase p (1 .. 3) names, the unit text and the units flag of the feeder labels.
void Standins_SetFeederPhaseName(int feeder, int phase, const char *name);
void Standins_SetFeederUnit(int feeder, const char *unit);
void Standins_SetFeederUnits(int units);
void Standins_SetDigitalInputName(int input, const char *name);
std::vector<std::string> Standins_EvaluationCalls(void);
