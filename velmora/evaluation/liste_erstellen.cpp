/*
 * Does nothing with either argument, so a null buffer is accepted too.
 */
#include "liste_erstellen.h"

void ListeErstellen(InfoBuffer *, int) {}
