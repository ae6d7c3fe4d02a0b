/* Watches a spot of the screen and prints when a page shows there: "dark T" when the pixel
 * at X,Y first has the page's background colour, "content T" when the square around CX,CY
 * first holds a strongly coloured pixel (the page's emblem), or, given CONTENT_RRGGBB, when
 * the pixel at CX,CY first has that colour (a page of another look). T is CLOCK_MONOTONIC
 * seconds.
 * Usage: paint_probe X Y CX CY RRGGBB TIMEOUT_SECONDS [CONTENT_RRGGBB] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int near(unsigned long pixel, unsigned rgb) {
  int dr = (int)((pixel >> 16) & 255) - (int)((rgb >> 16) & 255);
  int dg = (int)((pixel >> 8) & 255) - (int)((rgb >> 8) & 255);
  int db = (int)(pixel & 255) - (int)(rgb & 255);
  return abs(dr) <= 3 && abs(dg) <= 3 && abs(db) <= 3;
}

static int colourful(unsigned long pixel) {
  int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
  int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
  return hi - lo > 60;
}

int main(int argc, char** argv) {
  if (argc < 7) return 2;
  int x = atoi(argv[1]), y = atoi(argv[2]), cx = atoi(argv[3]), cy = atoi(argv[4]);
  unsigned rgb = (unsigned)strtoul(argv[5], NULL, 16);
  double deadline = now() + atof(argv[6]);
  const int by_colour = argc > 7;
  const unsigned content_rgb = by_colour ? (unsigned)strtoul(argv[7], NULL, 16) : 0;
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  Window root = DefaultRootWindow(display);
  int dark = 0;
  const int half = 48;
  struct timespec pause = {0, 4 * 1000 * 1000};
  while (now() < deadline) {
    if (!dark) {
      XImage* spot = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
      if (spot) {
        if (near(XGetPixel(spot, 0, 0), rgb)) {
          printf("dark %.6f\n", now());
          fflush(stdout);
          dark = 1;
        }
        XDestroyImage(spot);
      }
    }
    if (by_colour) {
      XImage* spot = XGetImage(display, root, cx, cy, 1, 1, AllPlanes, ZPixmap);
      if (spot) {
        const int found = near(XGetPixel(spot, 0, 0), content_rgb);
        XDestroyImage(spot);
        if (found) {
          printf("content %.6f\n", now());
          return 0;
        }
      }
      nanosleep(&pause, NULL);
      continue;
    }
    XImage* square =
        XGetImage(display, root, cx - half, cy - half, 2 * half, 2 * half, AllPlanes, ZPixmap);
    if (square) {
      int found = 0;
      for (int j = 0; j < 2 * half && !found; j += 2)
        for (int i = 0; i < 2 * half && !found; i += 2) found = colourful(XGetPixel(square, i, j));
      XDestroyImage(square);
      if (found) {
        printf("content %.6f\n", now());
        return 0;
      }
    }
    nanosleep(&pause, NULL);
  }
  return 1;
}
