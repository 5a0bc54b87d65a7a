#pragma once

// Builds the hexapod model from the configuration store, as the scene does at
// start-up: the platform when section "plattform" exists, then one servo for
// each existing section "servo1" to "servo6", in this order. Servos take
// their numbers from their place in theServos, so a gap shifts the numbers.
void CreateHexapod();

// Deletes the servos and the platform (and with them their scene objects).
void DestroyHexapod();
