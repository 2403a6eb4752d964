// The sum of up to four bands of the gradient noise "inoise", each band of its own frequency and weight: the
// text that "Perlin_MultibandInoise" and "Perlin_MultibandInoise_3F" share in every form.
//
// The words after a dollar sign are each fragment's and form's own: $inoise the noise of one band, $signature
// the sum's first lines and $band the line that adds a band. The text ends at its last brace, without a line
// break, as the stored texts do.

$inoise

$signature
    float noise = 0.0;
    for (int i = 0; i < 4; ++i) {
        if (i < inoise_bands) {
$band
        }
    }
    return noise;
}