// Stand-ins for services of modules that come later (the definition-to-XML
// translator, the online display's nominal frequency, the definition
// registry's float values). They are weak: a program that links the real
// module gets the real service. What they answer comes from hooks.
#pragma once

// The translator: null (the default) refuses every definition.
typedef int (*DefToXmlTranslator)(char *buffer, int size);
void LinkStandins_SetTranslator(DefToXmlTranslator translator);

// The online display's stored nominal frequency (default 0: not known).
float GetOnlineNominalFrequency(void);
void LinkStandins_SetOnlineNominalFrequency(float hz);

// Definition registry: the key's float values; 0 all read, 1 fewer, 2 key
// missing. The lookup gives the value text of a key, or null when missing.
int get_float(const char *key, int count, float *values);
typedef const char *(*DefinitionValueLookup)(const char *key);
void LinkStandins_SetDefinitionValues(DefinitionValueLookup lookup);

void LinkStandins_Reset(void);
