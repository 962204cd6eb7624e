#include <16f877.h>
void main() {
	while (TRUE) ;
}
