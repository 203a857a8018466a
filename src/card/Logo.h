#pragma once
// The title-bar logo: one process-wide GDI+ bitmap decoded from the PNG resource, and GDI+ itself,
// both alive from start-up to the end of the message loop.
#include <windows.h>

// Starts GDI+ and decodes the logo; without either there is simply no logo.
void StartLogo();
void StopLogo();
// Width / height of the logo, 0 when there is none.
double LogoAspect();
// Draws the whole logo scaled into the rectangle; nothing without a logo.
void DrawLogo(HDC dc, const RECT& rect);
