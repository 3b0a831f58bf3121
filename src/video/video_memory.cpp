/*
 * Static storage, all zero at start; the pointers stay null until assigned.
 */
#include "video/video_memory.h"

uint8_t main_ram[65536];
uint8_t WrIOBuffer[256];
uint8_t* videoRam0;
uint8_t* videoRam1;
uint8_t* videoRam2;
uint8_t* chars;
uint8_t* tiles[2];
